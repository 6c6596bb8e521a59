// Replacing a file so that it is never left half written.
#ifndef TESSAROW_FILE_REPLACE_H
#define TESSAROW_FILE_REPLACE_H

#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "files/file_descriptor.h"

#include "base/failure.h"
#include "files/file_identity.h"

// Makes `path` hold exactly `size` bytes of `data`. The bytes go to a temporary file in the
// same folder, which is flushed to disk and then renamed over `path`, so that `path` is at
// every moment either its old complete content or the new one. An existing file keeps its
// permission bits, its access ACL and its user.* extended attributes, and its owner and
// group where we may give them (its group alone where only that is allowed); a new one
// gets 0666 less the umask. When `path` is a symbolic link, the file it leads to is
// replaced and the link stays, unless another user's link in a shared folder (see
// FollowLinks). Pipes, devices and folders are refused. On failure `path` is untouched and
// no temporary file is left. With `written`, *written is the file made, as it was renamed
// into place: the file the write left, whatever the path leads to by then.
//
// With `unchanged`, the file being replaced must still be that one just before the rename:
// otherwise nothing is replaced and the failure is a kChangedSinceRead.
//
// With `folder`, an open descriptor of the folder `path` lies in (as OpenOutputFolder gives
// it), the file is the last part of `path` in that very folder: the path is not looked up
// again, so a folder on it swapped for a link meanwhile changes nothing, and a link in place
// of the file is never followed but refused.
[[nodiscard]] std::optional<Failure> ReplaceFile(const std::string& path, const unsigned char* data, size_t size,
                                                 const FileIdentity* unchanged = nullptr, int folder = -1,
                                                 FileIdentity* written = nullptr);

// While one exists, ReplaceFile leaves the syncs it can to it, to be made once each by
// Sync() or at its end, however many files were written:
// - A file that replaces another still has its data synced before its rename, so that a
//   crash leaves the name with its old or its new complete file; the sync of the folder it
//   was renamed in is left to Sync(), which then may only undo the rename.
// - A new file is not synced on its own: Sync() syncs the whole file system it is on
//   (syncfs), its data and its name at once. Before that a crash may leave it missing,
//   empty or partial; nothing older is lost with it.
// Folders beyond the few held open are synced with their file system too. One at a time;
// ReplaceFile may run on any thread meanwhile.
class FolderSyncs {
 public:
  FolderSyncs();
  ~FolderSyncs();
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;

  // Makes every file written and renamed since the last call last through a crash. Fails
  // when a file system's sync does (a disk error): its new files may then be lost in a
  // crash. A folder's failed sync is no failure: it can only undo a rename.
  std::optional<Failure> Sync();
  // Takes the sync of the open folder `dir` on.
  void Defer(int dir);
  // Takes on the sync of the file system of the open folder `dir`, for a new file in it.
  void DeferFileSystem(int dir);

 private:
  // With `mutex_` held: holds the file system `dev`, which `dir` is on, for Sync().
  void HoldFileSystem(dev_t dev, int dir);

  std::mutex mutex_;
  // Readable descriptors of the folders to sync, by device and inode.
  std::map<std::pair<dev_t, ino_t>, FileDescriptor> pending_;
  // A folder on each file system to sync whole, by device.
  std::map<dev_t, FileDescriptor> fileSystems_;
};

#endif  // TESSAROW_FILE_REPLACE_H
