// Reading a sheet file in two steps: its first bytes, which say what it is and how large its
// image is, then, once there is room for it, the rest. Nothing is decoded here.
#ifndef TESSAROW_SHEET_READ_H
#define TESSAROW_SHEET_READ_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "files/file_identity.h"

// How much of a file is read before its header is looked at: enough for the header of
// every format, however much metadata comes first in practice. A header not found there is
// looked for in four times as much, and so on up to kMaxHeaderSearch.
constexpr size_t kHeaderBytes = size_t(1) << 20;
constexpr size_t kMaxHeaderSearch = size_t(64) << 20;

class SheetRead {
 public:
  SheetRead() = default;
  SheetRead(SheetRead&& other) noexcept;
  SheetRead& operator=(SheetRead&& other) noexcept;
  ~SheetRead();

  // Opens `file` and reads as much of it as its header takes (kHeaderBytes, more only for
  // a header further in). Succeeds when its header is sound: width() and height() are then
  // the image's size. Fails (a kNoSuchFile when it is missing) when it is missing, not an
  // image, or announces an image too large to load; so a device or a huge file of zeros
  // costs no more than those first bytes. With `regular_only`, anything but a regular file
  // (or a link to one) is refused. A pipe is waited on until it has bytes (WaitForInput):
  // a failure when the wait is stopped.
  [[nodiscard]] std::optional<Failure> Start(const std::string& file, bool regular_only = false);
  // Start() in two steps: Open() takes hold of the file, reading nothing of it (identity()
  // is known then); ReadHeader() reads its header later. A file held open is read as it was
  // when it was opened, however its name is replaced meanwhile.
  [[nodiscard]] std::optional<Failure> Open(const std::string& file, bool regular_only = false);
  [[nodiscard]] std::optional<Failure> ReadHeader();
  // Reads the rest, refusing a file larger than any image of its header's size could be.
  [[nodiscard]] std::optional<Failure> Finish();

  int width() const { return width_; }
  int height() const { return height_; }
  // The bytes read so far (all of the file after Finish()).
  const std::vector<unsigned char>& bytes() const { return bytes_; }
  // The size of the file when it is a regular file, else 0: what Finish() will hold.
  uint64_t fileSize() const { return fileSize_; }
  // The file as it was opened: which file it was, its size and its last change.
  const FileIdentity& identity() const { return identity_; }
  // Gives up the bytes read, keeping nothing open.
  void Release();

 private:
  int fd_ = -1;
  bool whole_ = false;
  // Not a regular file: a read may have to wait.
  bool waits_ = false;
  int width_ = 0;
  int height_ = 0;
  uint64_t fileSize_ = 0;
  FileIdentity identity_;
  std::vector<unsigned char> bytes_;
};

#endif  // TESSAROW_SHEET_READ_H
