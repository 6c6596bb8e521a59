#include "files/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "files/file_failures.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "files/system_reason.h"

namespace {

// Opens the folder `name` inside the open folder `parent`, making it when it is missing,
// without following a link. -1 with errno set when it cannot.
int OpenOrMakeFolder(int parent, const std::string& name) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  int fd = openat(parent, name.c_str(), kFlags);
  if (fd >= 0 || errno != ENOENT) return fd;
  // Another writer thread may make it at the same moment.
  if (mkdirat(parent, name.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return openat(parent, name.c_str(), kFlags);
}

}  // namespace

std::optional<Failure> OpenOutputFolder(const std::string& output_dir, const std::string& output_file,
                                        FileDescriptor* opened) {
  size_t start = output_dir.size();
  while (start < output_file.size() && output_file[start] == '/') ++start;
  FileDescriptor folder(open(output_dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0)
    return Failure("cannot open output folder " + QuotedName(output_dir) + ": " + SystemReason(errno));
  std::string path = output_dir;
  for (size_t end; (end = output_file.find('/', start)) != std::string::npos; start = end + 1) {
    const std::string name = output_file.substr(start, end - start);
    if (name.empty()) continue;
    path = JoinPath(path, name);
    FileDescriptor next(OpenOrMakeFolder(folder.get(), name));
    if (next.get() < 0) {
      int saved = errno;
      struct stat info;
      if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
        return LinkInOutputFolder(QuotedName(path));
      if (saved == ENOTDIR) return Failure(QuotedName(path) + " is not a folder");
      return Failure("cannot make folder " + QuotedName(path) + ": " + SystemReason(saved));
    }
    folder = std::move(next);
  }
  *opened = std::move(folder);
  return std::nullopt;
}
