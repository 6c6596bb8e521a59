// What stb_image will make of an image file, read from its header before anything is decoded.
#ifndef TESSAROW_STB_HEADER_H
#define TESSAROW_STB_HEADER_H

struct StbHeader {
  enum class Format { kPng, kBmp, kGif, kPsd, kPic, kJpeg, kPnm, kHdr, kTga };
  Format format = Format::kPng;
  int width = 0;
  int height = 0;
  int channels = 0;  // in the file: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA
  // Whether some decoder took the data for its format, even when its header was refused.
  bool recognised = false;
};

// Picks the decoder the way stbi_load_from_memory does (the first whose test accepts the
// data) and reads that decoder's header. False when no decoder accepts the data or its
// header cannot be read; then stbi_failure_reason() says why, and the size is whatever the
// header announced before it was refused. A JPEG must have passed JpegTablesSound() first.
bool ReadStbHeader(const unsigned char* data, int length, StbHeader* header);

// Forgets the reason of stb's last failure on this thread, so that the next one is not
// mistaken for it (a decode that fails without saying why leaves the old reason).
void ClearStbFailureReason();

#endif  // TESSAROW_STB_HEADER_H
