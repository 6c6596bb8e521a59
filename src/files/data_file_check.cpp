/*
 * Decides whether an existing entry may be replaced, by its kind first and its content second.
 * DataFileRefusal() looks at the entry without following a link, then opens a regular file and has
 * HoldsDataFileMark() search it for either spelling of the mark. A failed look or open is itself a
 * refusal, unless nothing is there.
 */
#include "files/data_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "files/file_descriptor.h"
#include "files/link_walk.h"
#include "files/system_reason.h"

namespace {

constexpr char kEarlierDataFileMark[] = "\"app\": \"tessarow\"";

// No --data file of ours comes near this; a larger file is someone else's.
constexpr off_t kLargestDataFile = off_t(256) << 20;

bool HoldsDataFileMark(int fd, off_t size) {
  if (size > kLargestDataFile) return false;
  std::string text(size_t(size), '\0');
  size_t got = 0;
  // A read may return fewer bytes than asked for, so it repeats until the buffer is full, the file
  // ends or a read fails; what was read is still searched.
  while (got < text.size()) {
    const ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += size_t(n);
  }
  text.resize(got);
  return text.find(kDataFileMark) != std::string::npos || text.find(kEarlierDataFileMark) != std::string::npos;
}

Failure CannotLookAt(int error_number) { return Failure("cannot be looked at: " + SystemReason(error_number)); }

}  // namespace

std::optional<Failure> DataFileRefusal(const std::string& path, int dir) {
  const std::string name = dir >= 0 ? LastNamePart(path) : path;
  const int at = dir >= 0 ? dir : AT_FDCWD;
  struct stat entry;
  if (fstatat(at, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT || errno == ENOTDIR ? std::nullopt : std::optional(CannotLookAt(errno));
  if (S_ISLNK(entry.st_mode)) return Failure("is a symbolic link, which is never followed for --data");
  if (!S_ISREG(entry.st_mode)) return std::nullopt;  // refused as the sheets' outputs are
  // The entry can change after fstatat(): O_NOFOLLOW then refuses a link, and O_NONBLOCK keeps a
  // pipe from blocking the open.
  FileDescriptor file(openat(at, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (file.get() < 0) return CannotLookAt(errno);
  // An empty file holds no mark, so it is refused too.
  if (!HoldsDataFileMark(file.get(), entry.st_size)) return Failure("was not written by tessarow, and is kept");
  return std::nullopt;
}
