#include "files/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "files/file_descriptor.h"
#include "files/file_failures.h"
#include "files/link_walk.h"
#include "files/rename_gate.h"

namespace {

// How much of the target's name the temporary name keeps: with its dot and suffix it then
// stays within the 255 bytes a name may have.
constexpr size_t kTemporaryNameRoom = 255 - std::char_traits<char>::length("..tessarow-XXXXXX");
// Attempts at a free temporary name before giving up, as mkstemp makes.
constexpr int kTemporaryNameTries = 100;

// umask can only be read by setting it, so it is read once, before files are written.
mode_t NewFileMode() {
  static const mode_t mode = [] {
    mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
  }();
  return mode;
}

// A new file ".NAME.tessarow-XXXXXX" in `dir`, open for writing and readable by us alone
// until its permissions are set; *temporary gets its name.
int CreateTemporary(int dir, const std::string& name, std::string* temporary) {
  static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  thread_local std::mt19937_64 random{std::random_device{}()};
  std::uniform_int_distribution<size_t> letter(0, sizeof kLetters - 2);
  for (int attempt = 0; attempt < kTemporaryNameTries; ++attempt) {
    temporary->assign(1, '.').append(name, 0, kTemporaryNameRoom).append(".tessarow-");
    for (int i = 0; i < 6; ++i) *temporary += kLetters[letter(random)];
    int fd = openat(dir, temporary->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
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

// The owner can be kept only where we may give the file away (as root); the group alone
// also where it is one of ours. Elsewhere the new file is ours, as any file we make is.
void KeepOwner(int fd, const struct stat& existing) {
  if (fchown(fd, existing.st_uid, existing.st_gid) != 0) fchown(fd, uid_t(-1), existing.st_gid);
}

// The attributes of `file` that its owner may set: user.* and the access ACL (whose mask
// is the mode's group bits, so without it the group would gain what the mask withheld).
// Security labels and trusted.* are the system's business, not the file's content.
// `file` names the existing file; the l*xattr calls never follow a link at its end.
bool CopyAttributes(const std::string& file, int fd) {
  std::vector<char> names;
  for (;;) {
    ssize_t length = llistxattr(file.c_str(), nullptr, 0);
    if (length < 0) return errno == ENOTSUP;  // a file system without attributes has none
    names.resize(size_t(length));
    length = llistxattr(file.c_str(), names.data(), names.size());
    if (length >= 0) {
      names.resize(size_t(length));
      break;
    }
    if (errno != ERANGE) return false;  // ERANGE: the list grew meanwhile
  }
  std::vector<char> value;
  for (size_t at = 0; at < names.size(); at += std::char_traits<char>::length(&names[at]) + 1) {
    const std::string name = &names[at];
    if (name.rfind("user.", 0) != 0 && name != "system.posix_acl_access") continue;
    ssize_t length = lgetxattr(file.c_str(), name.c_str(), nullptr, 0);
    if (length >= 0) {
      value.resize(size_t(length));
      length = lgetxattr(file.c_str(), name.c_str(), value.data(), value.size());
    }
    // user.* of a file we may not read stays unknown to us; one that went meanwhile is gone.
    if (length < 0 && (errno == EACCES || errno == ENODATA)) continue;
    if (length < 0 || fsetxattr(fd, name.c_str(), value.data(), size_t(length), 0) != 0) return false;
  }
  return true;
}

// A name for `entry` in the open folder `dir` that goes through the descriptor, so that the
// folder's path is not looked up again; `path` where /proc is not mounted.
std::string EntryPath(int dir, const std::string& entry, const std::string& path) {
  if (access("/proc/self/fd", X_OK) != 0) return path;
  return "/proc/self/fd/" + std::to_string(dir) + "/" + entry;
}

// Folders held open for their sync at most, so that a run over many folders leaves
// descriptors for its files; the further ones are synced with their file system.
constexpr size_t kMaxFoldersHeld = 16;

std::atomic<FolderSyncs*> currentSyncs{nullptr};

// Makes the renames in a folder last through a crash. Only a safeguard: the file is complete
// either way, so a folder that cannot be synced is no failure.
FileDescriptor ReadableFolder(int dir) { return FileDescriptor(openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

void SyncFolder(int dir) {
  if (FolderSyncs* syncs = currentSyncs.load()) return syncs->Defer(dir);
  FileDescriptor readable = ReadableFolder(dir);
  if (readable.get() >= 0) fsync(readable.get());
}

// Whether `target` is still the file `expected` describes; a file gone counts as changed.
bool StillTheSame(int dir, const char* entry, const FileIdentity& expected) {
  struct stat now;
  return fstatat(dir, entry, &now, AT_SYMLINK_NOFOLLOW) == 0 && IdentityOf(now) == expected;
}

}  // namespace

FolderSyncs::FolderSyncs() { currentSyncs.store(this); }

FolderSyncs::~FolderSyncs() {
  currentSyncs.store(nullptr);
  Sync();
}

std::optional<Failure> FolderSyncs::Sync() {
  std::lock_guard<std::mutex> lock(mutex_);
  std::optional<Failure> failed;
  // A file system's sync takes in its folders.
  for (auto& [dev, folder] : fileSystems_)
    if (syncfs(folder.get()) != 0 && !failed) failed = SystemFailure(errno);
  for (auto& [identity, folder] : pending_)
    if (!fileSystems_.count(identity.first)) fsync(folder.get());
  pending_.clear();
  fileSystems_.clear();
  return failed;
}

void FolderSyncs::HoldFileSystem(dev_t dev, int dir) {
  if (fileSystems_.count(dev)) return;
  FileDescriptor readable = ReadableFolder(dir);
  // No descriptor to hold it with: synced now.
  if (readable.get() < 0) sync();
  else fileSystems_.emplace(dev, std::move(readable));
}

void FolderSyncs::Defer(int dir) {
  struct stat info;
  if (fstat(dir, &info) != 0) {
    FileDescriptor readable = ReadableFolder(dir);
    if (readable.get() >= 0) fsync(readable.get());
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  if (pending_.count({info.st_dev, info.st_ino}) || fileSystems_.count(info.st_dev)) return;
  if (pending_.size() < kMaxFoldersHeld) {
    FileDescriptor readable = ReadableFolder(dir);
    if (readable.get() >= 0) {
      pending_.emplace(std::make_pair(info.st_dev, info.st_ino), std::move(readable));
      return;
    }
  }
  // More folders than are held open: their file system is synced whole instead.
  HoldFileSystem(info.st_dev, dir);
}

void FolderSyncs::DeferFileSystem(int dir) {
  struct stat info;
  if (fstat(dir, &info) != 0) {
    sync();
    return;
  }
  std::lock_guard<std::mutex> lock(mutex_);
  HoldFileSystem(info.st_dev, dir);
}

namespace {

// Replaces `name` in the open folder `dir` as ReplaceFile describes; `path` is its name for
// the attribute calls where /proc is missing. With `refuse_link`, a link there is a failure.
std::optional<Failure> ReplaceEntry(int dir, const std::string& name, const std::string& path, bool refuse_link,
                                    const unsigned char* data, size_t size, const FileIdentity* unchanged,
                                    FileIdentity* written) {
  const char* entry = name.empty() ? "." : name.c_str();  // "folder/" names the folder

  struct stat existing;
  const bool exists = fstatat(dir, entry, &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (!exists && errno != ENOENT) return SystemFailure(errno);
  if (exists && S_ISDIR(existing.st_mode)) return SystemFailure(EISDIR);
  if (exists && refuse_link && S_ISLNK(existing.st_mode)) return LinkInOutputFolder("it");
  // A pipe or a device would be swapped for a plain file, which is never what was meant.
  if (exists && !S_ISREG(existing.st_mode)) return NotRegularFile();

  std::string temporary;
  FileDescriptor fd(CreateTemporary(dir, name, &temporary));
  if (fd.get() < 0) return SystemFailure(errno);
  if (exists) KeepOwner(fd.get(), existing);
  const mode_t mode = exists ? existing.st_mode & 07777 : NewFileMode();
  // The mode after the owner, since a change of owner clears the set-id bits; the ACL after
  // the mode, since it sets the group bits itself. The rename changes none of what the
  // identity holds, so the temporary file's is the written file's.
  // A file that replaces another is synced before its rename, so that a crash never leaves
  // its name with less than the old file; a new one may be synced later with the rest.
  FolderSyncs* const syncs = currentSyncs.load();
  const bool syncNow = exists || !syncs;
  struct stat made;
  bool ok = WriteAll(fd.get(), data, size) && fchmod(fd.get(), mode) == 0 &&
            (!exists || CopyAttributes(EntryPath(dir, name, path), fd.get())) && (!syncNow || fsync(fd.get()) == 0) &&
            fstat(fd.get(), &made) == 0;
  int saved = errno;
  if (!fd.Close() && ok) {
    ok = false;
    saved = errno;
  }
  if (ok && unchanged && !StillTheSame(dir, entry, *unchanged)) {
    unlinkat(dir, temporary.c_str(), 0);
    return ChangedSinceRead();
  }
  if (ok && !BeginRename()) {
    // The process ends at once, and says what it wrote without this file.
    unlinkat(dir, temporary.c_str(), 0);
    for (;;) pause();
  }
  if (ok) {
    if (renameat(dir, temporary.c_str(), dir, entry) != 0) {
      ok = false;
      saved = errno;
    }
    EndRename(ok);
  }
  if (!ok) {
    unlinkat(dir, temporary.c_str(), 0);
    return SystemFailure(saved);
  }
  if (syncNow) SyncFolder(dir);
  else syncs->DeferFileSystem(dir);
  if (written) *written = IdentityOf(made);
  return std::nullopt;
}

}  // namespace

std::optional<Failure> ReplaceFile(const std::string& path, const unsigned char* data, size_t size,
                                   const FileIdentity* unchanged, int folder, FileIdentity* written) {
  if (folder >= 0) return ReplaceEntry(folder, LastNamePart(path), path, true, data, size, unchanged, written);
  std::string target;
  if (std::optional<Failure> refused = FollowLinks(path, &target)) return refused;

  // Everything is done relative to the folder, so that a path near the system's length
  // limit leaves room for the temporary name. O_PATH needs no read permission on it.
  FileDescriptor dir(open(FolderOf(target).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (dir.get() < 0) return SystemFailure(errno);
  return ReplaceEntry(dir.get(), LastNamePart(target), target, false, data, size, unchanged, written);
}
