// Reading a file's bytes the way stb_image's decoders read them from memory.
#ifndef TESSAROW_STB_READER_H
#define TESSAROW_STB_READER_H

#include <cstddef>
#include <cstdint>

// Past the end every byte reads as 0, as in stb.
class StbReader {
 public:
  StbReader(const unsigned char* data, size_t size) : data_(data), size_(size) {}
  unsigned Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  unsigned Be16() {
    unsigned high = Byte();
    return high << 8 | Byte();
  }
  uint32_t Be32() {
    uint32_t high = Be16();
    return high << 16 | Be16();
  }
  // stb's skip: a count that is negative as an int jumps to the end.
  void Skip(uint32_t count) {
    if (int32_t(count) < 0) pos_ = size_;
    else pos_ += count;
  }
  bool AtEnd() const { return pos_ >= size_; }
  // Where the next byte is read; at or past the end once the data is used up.
  size_t Position() const { return pos_; }

 private:
  const unsigned char* data_;
  size_t size_;
  size_t pos_ = 0;
};

#endif  // TESSAROW_STB_READER_H
