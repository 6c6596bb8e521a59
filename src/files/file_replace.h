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

// While one exists, ReplaceFile leaves the sync of the folder it renamed in to it: each
// folder is synced once, by Sync() or at its end, however many files were renamed in it,
// rather than after every rename. Each file's data is synced before its rename all the
// same, so a crash before the folder's sync leaves every name with its old or its new
// complete file. One at a time; ReplaceFile may run on any thread meanwhile.
class FolderSyncs {
 public:
  FolderSyncs();
  ~FolderSyncs();
  FolderSyncs(const FolderSyncs&) = delete;
  FolderSyncs& operator=(const FolderSyncs&) = delete;

  // Syncs every folder renamed in since the last call.
  void Sync();
  // Takes the sync of the open folder `dir` on, syncing now when it cannot be held open.
  void Defer(int dir);

 private:
  std::mutex mutex_;
  // Readable descriptors of the folders to sync, by device and inode.
  std::map<std::pair<dev_t, ino_t>, FileDescriptor> pending_;
};

#endif  // TESSAROW_FILE_REPLACE_H
