#include "files/folder_walk.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

#include "files/file_descriptor.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "files/system_reason.h"

bool HasImageExtension(const std::string& name) {
  static const char* const kExtensions[] = {"png", "jpg", "jpeg", "bmp", "tga", "gif",
                                            "psd", "pnm", "ppm",  "pgm", "hdr", "pic"};
  size_t dot = name.rfind('.');
  if (dot == std::string::npos) return false;
  std::string extension = name.substr(dot + 1);
  for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
  return std::find(std::begin(kExtensions), std::end(kExtensions), extension) != std::end(kExtensions);
}

namespace {

// Adds to `found` the image files of the folder `folder_name` in the open folder `parent`, which is
// `folder` + `relative`, and, through recursion, of the folders below it. Each folder is
// opened relative to its parent, so that a tree deeper than the system's path limit is
// walked to its end; `flags` are how it is opened.
void Walk(int parent, const std::string& folder_name, int flags, const std::string& folder, const std::string& relative,
          std::vector<std::string>* found, std::vector<Failure>* failures) {
  FileDescriptor fd(openat(parent, folder_name.c_str(), flags));
  // The listing has a descriptor of its own, closed before the walk goes deeper, so that a
  // deep tree holds one descriptor per level and no listing buffers.
  int listing = fd.get() < 0 ? -1 : dup(fd.get());
  std::unique_ptr<DIR, int (*)(DIR*)> dir(listing < 0 ? nullptr : fdopendir(listing), &closedir);
  if (!dir) {
    const int saved = errno;
    if (listing >= 0) close(listing);
    const std::string path = relative.empty() ? folder : JoinPath(folder, relative);
    failures->emplace_back("cannot read folder " + QuotedName(path) + ": " + SystemReason(saved));
    return;
  }
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.front() == '.') continue;
    const std::string entryRelative = relative.empty() ? name : relative + "/" + name;
    struct stat info;
    if (fstatat(fd.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone meanwhile
    if (S_ISDIR(info.st_mode)) {
      subfolders.push_back(name);
      continue;
    }
    // A link counts as what it leads to; one to a folder, or to nothing, is left out.
    if (S_ISLNK(info.st_mode) && fstatat(fd.get(), name.c_str(), &info, 0) != 0) continue;
    if (S_ISREG(info.st_mode) && HasImageExtension(name)) found->push_back(entryRelative);
  }
  dir.reset();
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& subfolder : subfolders)
    Walk(fd.get(), subfolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC, folder,
         relative.empty() ? subfolder : relative + "/" + subfolder, found, failures);
}

}  // namespace

std::vector<Failure> FindImageFiles(const std::string& folder, std::vector<std::string>* found) {
  std::vector<Failure> failures;
  found->clear();
  // The folder named on the command line may itself be a link.
  Walk(AT_FDCWD, folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC, folder, "", found, &failures);
  std::sort(found->begin(), found->end());
  return failures;
}
