/*
 * Follows a path's last part link by link, so that each link is checked against the folder it lies
 * in before it is read. FollowLinks runs the loop and takes that folder from FolderOf. MayFollow
 * spares looking at the folder when the link is the process's own, and otherwise leaves the choice
 * to MayFollowLink.
 */
#include "files/link_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "files/file_failures.h"

namespace {

// Links are followed at most this deep, like the kernel's own limit.
constexpr int kMaxLinkDepth = 40;

// Whether the link `link` found in `folder` may be followed by this process.
std::optional<Failure> MayFollow(const struct stat& link, const std::string& folder) {
  if (link.st_uid == geteuid()) return std::nullopt;
  struct stat dir;
  if (stat(folder.c_str(), &dir) != 0) return SystemFailure(errno);
  return MayFollowLink(link, dir);
}

}  // namespace

std::optional<Failure> MayFollowLink(const struct stat& link, const struct stat& folder) {
  // Both bits must be set: a folder of mode 1777 is shared in this sense, one of mode 0777 is not.
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if (link.st_uid == geteuid() || (folder.st_mode & kShared) != kShared || folder.st_uid == link.st_uid)
    return std::nullopt;
  return Failure("a link owned by another user in a shared folder");
}

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastNamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<Failure> FollowLinks(const std::string& path, std::string* target) {
  std::string at = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
      *target = std::move(at);
      return std::nullopt;
    }
    const std::string folder = FolderOf(at);
    if (std::optional<Failure> refused = MayFollow(info, folder)) return refused;
    // The size may be reported as 0, or the link may change before it is read, hence the spare
    // room.
    std::vector<char> link(size_t(info.st_size) + 256);
    ssize_t length = readlink(at.c_str(), link.data(), link.size());
    if (length < 0) return SystemFailure(errno);
    std::string next(link.data(), size_t(length));
    // A relative target counts from the link's own folder: "b.png" read at "out/a.png" gives
    // "out/b.png".
    at = !next.empty() && next.front() == '/' ? next : folder + "/" + next;
  }
  return SystemFailure(ELOOP);
}
