#include "codec/sheet_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <utility>

#include "codec/header_check.h"
#include "codec/sheet_failures.h"
#include "files/file_failures.h"
#include "files/input_wait.h"

SheetRead::SheetRead(SheetRead&& other) noexcept { *this = std::move(other); }

SheetRead& SheetRead::operator=(SheetRead&& other) noexcept {
  if (this != &other) {
    Release();
    fd_ = std::exchange(other.fd_, -1);
    whole_ = other.whole_;
    waits_ = other.waits_;
    width_ = other.width_;
    height_ = other.height_;
    fileSize_ = other.fileSize_;
    identity_ = other.identity_;
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

SheetRead::~SheetRead() { Release(); }

void SheetRead::Release() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  std::vector<unsigned char>().swap(bytes_);
}

namespace {

// Reads from `fd` into bytes[*filled...] until the buffer is full or the file ends. With
// `wait`, each read waits for input first.
std::optional<Failure> ReadInto(int fd, bool wait, std::vector<unsigned char>* bytes, size_t* filled, bool* ended) {
  while (*filled < bytes->size()) {
    if (wait && !WaitForInput(fd)) return SystemFailure(errno);
    ssize_t got = read(fd, bytes->data() + *filled, bytes->size() - *filled);
    if (got < 0 && (errno == EINTR || (wait && errno == EAGAIN))) continue;
    if (got < 0) return SystemFailure(errno);
    if (got == 0) {
      *ended = true;
      break;
    }
    *filled += size_t(got);
  }
  return std::nullopt;
}

}  // namespace

std::optional<Failure> SheetRead::Start(const std::string& file, bool regular_only) {
  if (std::optional<Failure> failed = Open(file, regular_only)) return failed;
  return ReadHeader();
}

std::optional<Failure> SheetRead::Open(const std::string& file, bool regular_only) {
  Release();
  // Not blocking, so that opening a pipe never waits for a writer; reading one does, in
  // WaitForInput, where a stopped run can end it.
  fd_ = open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  struct stat info;
  if (fd_ < 0 || fstat(fd_, &info) != 0) return errno == ENOENT ? NoSuchFile() : SystemFailure(errno);
  if (S_ISDIR(info.st_mode)) return SystemFailure(EISDIR);
  if (regular_only && !S_ISREG(info.st_mode)) return NotRegularFile();
  waits_ = !S_ISREG(info.st_mode);
  identity_ = IdentityOf(info);
  // Pipes and devices have no size: they are read until they end, within the bound below.
  fileSize_ = S_ISREG(info.st_mode) ? uint64_t(info.st_size) : 0;
  // stb takes the length of its input as an int.
  if (fileSize_ > uint64_t(INT_MAX)) return TooLargeToLoad();
  return std::nullopt;
}

std::optional<Failure> SheetRead::ReadHeader() {
  size_t filled = 0;
  // Only a JPEG's header can lie further in, behind its metadata; the search for it is
  // given up where no real file has it.
  for (size_t limit = kHeaderBytes;; limit *= 4) {
    try {
      // One byte more than a regular file holds, to see its end in the same read.
      bytes_.resize(fileSize_ > 0 ? std::min<size_t>(size_t(fileSize_) + 1, limit) : limit);
    } catch (const std::bad_alloc&) {
      return NoMemoryToLoad();
    }
    if (std::optional<Failure> failed = ReadInto(fd_, waits_, &bytes_, &filled, &whole_)) return failed;
    bytes_.resize(filled);
    if (whole_) fileSize_ = filled;
    StbHeader header;
    bool unsure = false;
    if (std::optional<Failure> refused = CheckHeader(bytes_.data(), bytes_.size(), fileSize_, whole_, &header, &unsure))
      return refused;
    if (!unsure) {
      width_ = header.width;
      height_ = header.height;
      return std::nullopt;
    }
    if (limit >= kMaxHeaderSearch) return NotAnImage();
  }
}

std::optional<Failure> SheetRead::Finish() {
  const uint64_t bound = MaxFileBytes(uint64_t(width_) * uint64_t(height_));
  size_t filled = bytes_.size();
  try {
    while (!whole_) {
      if (filled > bound) return TooLargeForImage(width_, height_);
      // The rest of a regular file in one step; a pipe, or a file that grew, in steps of
      // half again.
      size_t want = fileSize_ > filled ? size_t(fileSize_) + 1 : filled + std::max(filled / 2, size_t(1) << 16);
      bytes_.resize(size_t(std::min<uint64_t>(want, bound + 1)));
      if (std::optional<Failure> failed = ReadInto(fd_, waits_, &bytes_, &filled, &whole_)) return failed;
    }
  } catch (const std::bad_alloc&) {
    return NoMemoryToLoad();
  }
  bytes_.resize(filled);
  close(fd_);
  fd_ = -1;
  return std::nullopt;
}
