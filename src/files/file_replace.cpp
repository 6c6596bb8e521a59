#include "files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <vector>

#include "files/system_reason.h"

namespace {

// Links are followed at most this deep, like the kernel's own limit.
constexpr int kMaxLinkDepth = 40;
// How much of the target's name the temporary name keeps: with its dot and suffix it then
// stays within the 255 bytes a name may have.
constexpr size_t kTemporaryNameRoom = 255 - std::char_traits<char>::length("..tessarow-XXXXXX");

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file that writing to `path` really replaces: `path` with its symbolic links followed,
// even when the last one leads to a file that does not exist yet.
std::optional<std::string> ResolveLinks(std::string path, std::string* err) {
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    std::vector<char> target(size_t(info.st_size) + 256);
    ssize_t length = readlink(path.c_str(), target.data(), target.size());
    if (length < 0) {
      *err = SystemReason(errno);
      return std::nullopt;
    }
    std::string next(target.data(), size_t(length));
    path = next.front() == '/' ? next : FolderOf(path) + "/" + next;
  }
  *err = SystemReason(ELOOP);
  return std::nullopt;
}

// umask can only be read by setting it, so it is read once, before files are written.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

bool WriteAll(int fd, const unsigned char* data, size_t size) {
  while (size > 0) {
    ssize_t written = write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= size_t(written);
  }
  return true;
}

// Makes the rename itself last through a crash. Only a safeguard: the file is complete
// either way, so a folder that cannot be synced is no failure.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Whether `target` is still the file `expected` describes; a file gone counts as changed.
bool StillTheSame(const std::string& target, const FileIdentity& expected) {
  struct stat now;
  return stat(target.c_str(), &now) == 0 && IdentityOf(now) == expected;
}

}  // namespace

const char* const kChangedSinceRead = "changed since it was read";

FileIdentity IdentityOf(const struct stat& info) {
  return {info.st_dev, info.st_ino, info.st_size, info.st_mtim};
}

bool operator==(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size &&
         a.modified.tv_sec == b.modified.tv_sec && a.modified.tv_nsec == b.modified.tv_nsec;
}

bool ReplaceFile(const std::string& path, const unsigned char* data, size_t size, std::string* err,
                 const FileIdentity* unchanged) {
  std::optional<std::string> target = ResolveLinks(path, err);
  if (!target) return false;

  struct stat existing;
  const bool exists = stat(target->c_str(), &existing) == 0;
  if (exists && S_ISDIR(existing.st_mode)) {
    *err = SystemReason(EISDIR);
    return false;
  }
  // A pipe or a device would be swapped for a plain file, which is never what was meant.
  if (exists && !S_ISREG(existing.st_mode)) {
    *err = "not a regular file";
    return false;
  }

  size_t slash = target->rfind('/');
  std::string name = slash == std::string::npos ? *target : target->substr(slash + 1);
  // Shortened so that the temporary name fits wherever the target's name does.
  std::string temporary =
      FolderOf(*target) + "/." + name.substr(0, kTemporaryNameRoom) + ".tessarow-XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    *err = SystemReason(errno);
    return false;
  }
  // The owner can be kept only where we may give the file away (as root, or to our own
  // group); elsewhere the new file is ours, as any file we make is.
  [[maybe_unused]] const bool ownerKept = exists && fchown(fd, existing.st_uid, existing.st_gid) == 0;
  const mode_t mode = exists ? existing.st_mode & 07777 : NewFileMode();
  bool ok = WriteAll(fd, data, size) && fchmod(fd, mode) == 0 && fsync(fd) == 0;
  int saved = errno;
  if (close(fd) != 0 && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && unchanged && !StillTheSame(*target, *unchanged)) {
    unlink(temporary.c_str());
    *err = kChangedSinceRead;
    return false;
  }
  if (ok && rename(temporary.c_str(), target->c_str()) != 0) {
    ok = false;
    saved = errno;
  }
  if (!ok) {
    unlink(temporary.c_str());
    *err = SystemReason(saved);
    return false;
  }
  SyncFolder(FolderOf(*target));
  return true;
}
