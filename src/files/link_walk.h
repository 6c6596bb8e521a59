// Following the symbolic links at the end of a path to the file that writing it replaces.
#ifndef TESSAROW_LINK_WALK_H
#define TESSAROW_LINK_WALK_H

#include <sys/stat.h>

#include <optional>
#include <string>

#include "base/failure.h"

// `path` with the symbolic links at its end followed, even when the last one leads to a
// file that does not exist yet. A link in a sticky, world-writable folder (/tmp, a shared
// drop folder) is followed only when it belongs to this user or to the folder's owner, the
// rule the kernel applies when protected_symlinks is set; applied here whatever that
// setting, so that a link another user planted cannot send a write to one of our own files.
// Sets *target to it; fails, leaving *target as it was, when a link is refused or cannot be
// read, or the chain is too long.
[[nodiscard]] std::optional<Failure> FollowLinks(const std::string& path, std::string* target);

// That rule for one link, `link` as lstat gives it, found in the folder `folder`.
std::optional<Failure> MayFollowLink(const struct stat& link, const struct stat& folder);

// The folder part of `path`: "." when it has no slash, "/" for a file at the root.
std::string FolderOf(const std::string& path);

// The part of `path` after its last slash; empty when it ends in one.
std::string LastNamePart(const std::string& path);

#endif  // TESSAROW_LINK_WALK_H
