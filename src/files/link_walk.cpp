#include "files/link_walk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "files/system_reason.h"

namespace {

// Links are followed at most this deep, like the kernel's own limit.
constexpr int kMaxLinkDepth = 40;

// Whether the link `link` found in `folder` may be followed by this process.
bool MayFollow(const struct stat& link, const std::string& folder, std::string* err) {
  if (link.st_uid == geteuid()) return true;
  struct stat dir;
  if (stat(folder.c_str(), &dir) != 0) {
    *err = SystemReason(errno);
    return false;
  }
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  if ((dir.st_mode & kShared) != kShared || dir.st_uid == link.st_uid) return true;
  *err = "a link owned by another user in a shared folder";
  return false;
}

}  // namespace

std::string FolderOf(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string LastNamePart(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> FollowLinks(const std::string& path, std::string* err) {
  std::string at = path;
  for (int depth = 0; depth < kMaxLinkDepth; ++depth) {
    struct stat info;
    if (lstat(at.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return at;
    const std::string folder = FolderOf(at);
    if (!MayFollow(info, folder, err)) return std::nullopt;
    std::vector<char> target(size_t(info.st_size) + 256);
    ssize_t length = readlink(at.c_str(), target.data(), target.size());
    if (length < 0) {
      *err = SystemReason(errno);
      return std::nullopt;
    }
    std::string next(target.data(), size_t(length));
    at = !next.empty() && next.front() == '/' ? next : folder + "/" + next;
  }
  *err = SystemReason(ELOOP);
  return std::nullopt;
}
