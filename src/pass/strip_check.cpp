/*
 * Checks strips against their paths and writes nothing itself. Both public functions look up each
 * path through EntryOf, which reports the entry itself rather than a link's target. RefusedStrip
 * stops at the first strip it refuses, so the ones after it stay unchecked. ReplacedStrips goes
 * through the whole list and counts an entry of whatever kind, folder or link included.
 */
#include "pass/strip_check.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "files/data_file_check.h"
#include "files/link_walk.h"
#include "files/quoted_name.h"
#include "files/system_reason.h"
#include "sheet/frame_data.h"

namespace {

// The entry of `path`, not followed if a link; false when there is none.
bool EntryOf(const std::string& path, int folder, struct stat* entry, int* error) {
  const std::string name = folder >= 0 ? LastNamePart(path) : path;
  // With an open folder just the last name part is looked up in it, so the folder's own path is
  // not walked again; AT_FDCWD makes a relative path start at the working directory.
  if (fstatat(folder >= 0 ? folder : AT_FDCWD, name.c_str(), entry, AT_SYMLINK_NOFOLLOW) == 0) return true;
  *error = errno == ENOENT || errno == ENOTDIR ? 0 : errno;
  // Error 0 here means the name is free; another value means the lookup itself failed, which
  // RefusedStrip treats as a refusal.
  return false;
}

}  // namespace

std::optional<StripRefusal> RefusedStrip(const std::vector<Strip>& strips, int folder, bool frame_data) {
  std::set<std::string> names;
  for (const Strip& strip : strips) {
    // The paths are compared as text, before the disk is asked: two new strips of one name would
    // both find it free.
    if (!names.insert(strip.path).second)
      return StripRefusal{strip.path,
                          "two of its strips would have this name; give --blocks names that no "
                          "other block or tail row has"};
    struct stat entry;
    int error = 0;
    if (EntryOf(strip.path, folder, &entry, &error)) {
      if (S_ISLNK(entry.st_mode))
        return StripRefusal{strip.path, "it is a symbolic link, which is never followed for --split"};
      if (!S_ISREG(entry.st_mode))
        return StripRefusal{strip.path, S_ISDIR(entry.st_mode) ? "it is a folder" : "it is not a regular file"};
    } else if (error) {
      return StripRefusal{strip.path, "it cannot be looked at: " + SystemReason(error)};
    }
    if (!frame_data) continue;
    const std::string data = FrameDataPath(strip.path);
    // The strip's own path has passed by now; its data file is checked in the same folder, but the
    // refusal still names the strip.
    if (std::optional<Failure> refused = DataFileRefusal(data, folder))
      return StripRefusal{strip.path, "its --data file " + QuotedName(data) + " " + refused->reason};
  }
  return std::nullopt;
}

std::vector<std::string> ReplacedStrips(const std::vector<Strip>& strips, int folder) {
  std::vector<std::string> replaced;
  for (const Strip& strip : strips) {
    struct stat entry;
    int error = 0;
    if (EntryOf(strip.path, folder, &entry, &error)) replaced.push_back(strip.path);
  }
  return replaced;
}
