/*
 * Walks a folder path one part at a time, opening each part relative to the descriptor of the
 * folder before it, so that a change to the path already walked cannot redirect the rest.
 * OpenChosenFolder keeps the parts still to come in a queue and puts a link's target in front of
 * them. OpenOutputFolder starts from the folder this gives and goes down to the one holding the
 * file, taking no links. Both set the caller's descriptor only once the whole walk has succeeded.
 */
#include "files/output_folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <utility>
#include <vector>

#include "files/file_failures.h"
#include "files/link_walk.h"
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
  // The same flags apply after losing a race to make it, so a link put there under this name is
  // still refused.
  return openat(parent, name.c_str(), kFlags);
}

// The parts of `path` between its slashes, in front of those of `parts`.
void PrependParts(const std::string& path, std::deque<std::string>* parts) {
  std::vector<std::string> split;
  for (size_t start = 0, end; start <= path.size(); start = end + 1) {
    end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    // Empty parts drop out: "/a//b/" gives "a" and "b".
    if (end > start) split.push_back(path.substr(start, end - start));
  }
  // Inserted as one block, since pushing them to the front one by one would reverse them.
  parts->insert(parts->begin(), split.begin(), split.end());
}

// Links are followed at most this many times, like the kernel's own limit.
constexpr int kMaxLinks = 40;

}  // namespace

std::optional<Failure> OpenChosenFolder(const std::string& dir, bool make, FileDescriptor* opened) {
  auto unusable = [&](const std::string& reason) {
    return Failure("cannot use output folder " + QuotedName(dir) + ": " + reason);
  };
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  const bool absolute = !dir.empty() && dir.front() == '/';
  FileDescriptor folder(open(absolute ? "/" : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folder.get() < 0) return unusable(SystemReason(errno));
  std::deque<std::string> parts;
  PrependParts(dir, &parts);
  std::string reached = absolute ? "/" : "";  // the path as the walk has come, for messages
  int links = 0;
  while (!parts.empty()) {
    const std::string name = parts.front();
    parts.pop_front();
    // A ".." is not dropped: it is opened like a name, so after a link it means the parent of the
    // folder the link led to.
    if (name == ".") continue;
    const std::string here = reached;
    reached = reached.empty() ? name : JoinPath(reached, name);
    struct stat info;
    if (fstatat(folder.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT || !make) return unusable(SystemReason(errno));
      if (mkdirat(folder.get(), name.c_str(), 0777) != 0 && errno != EEXIST)
        return Failure("cannot make output folder " + QuotedName(dir) + ": " + SystemReason(errno));
    } else if (S_ISLNK(info.st_mode)) {
      struct stat container;
      if (fstat(folder.get(), &container) != 0) return unusable(SystemReason(errno));
      if (std::optional<Failure> refused = MayFollowLink(info, container))
        return unusable(QuotedName(reached) + " is " + refused->reason);
      // Counted over the whole path, not for each part, so links that lead to each other end the
      // walk too.
      if (++links > kMaxLinks) return unusable(SystemReason(ELOOP));
      std::vector<char> target(size_t(info.st_size) + 256);
      const ssize_t length = readlinkat(folder.get(), name.c_str(), target.data(), target.size());
      if (length < 0) return unusable(SystemReason(errno));
      const std::string to(target.data(), size_t(length));
      if (!to.empty() && to.front() == '/') {
        folder = FileDescriptor(open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.get() < 0) return unusable(SystemReason(errno));
        reached.assign(1, '/');
      } else {
        // A relative target starts from the folder holding the link, which is still open, so only
        // the link's name is taken back: "out/a" leading to "b" goes back to "out" and then on to
        // "out/b".
        reached = here;
      }
      PrependParts(to, &parts);
      continue;
    } else if (!S_ISDIR(info.st_mode)) {
      return unusable(parts.empty() ? "not a folder" : SystemReason(ENOTDIR));
    }
    // The entry may have been swapped since it was looked at; the flags make the open fail if it
    // is now a link or a file.
    FileDescriptor next(openat(folder.get(), name.c_str(), kFlags));
    if (next.get() < 0) return unusable(SystemReason(errno));
    folder = std::move(next);
  }
  *opened = std::move(folder);
  return std::nullopt;
}

std::optional<Failure> OpenOutputFolder(const std::string& output_dir, const std::string& output_file,
                                        FileDescriptor* opened) {
  // Skips the output folder's own part of the path: with "out" and "out/pack/a.png" the walk
  // starts at "pack". It ends before "a.png", which no slash follows.
  size_t start = output_dir.size();
  while (start < output_file.size() && output_file[start] == '/') ++start;
  FileDescriptor folder;
  if (std::optional<Failure> failure = OpenChosenFolder(output_dir, false, &folder)) return failure;
  std::string path = output_dir;
  for (size_t end; (end = output_file.find('/', start)) != std::string::npos; start = end + 1) {
    const std::string name = output_file.substr(start, end - start);
    if (name.empty()) continue;
    path = JoinPath(path, name);
    FileDescriptor next(OpenOrMakeFolder(folder.get(), name));
    if (next.get() < 0) {
      // Kept because the fstatat below may overwrite errno. The link test comes first, as opening
      // a link with these flags can report ENOTDIR as well.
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
