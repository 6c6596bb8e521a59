#include "files/folder_walk.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <memory>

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

// Adds to `found` the image files of `folder` + `relative` and, through recursion, of the
// folders below it.
void Walk(const std::string& folder, const std::string& relative, std::vector<std::string>* found,
          std::vector<std::string>* errors) {
  const std::string path = relative.empty() ? folder : JoinPath(folder, relative);
  std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(path.c_str()), &closedir);
  if (!dir) {
    errors->push_back("cannot read folder " + QuotedName(path) + ": " + SystemReason(errno));
    return;
  }
  std::vector<std::string> subfolders;
  while (const dirent* entry = readdir(dir.get())) {
    const std::string name = entry->d_name;
    if (name.front() == '.') continue;
    const std::string entryRelative = relative.empty() ? name : relative + "/" + name;
    const std::string entryPath = JoinPath(folder, entryRelative);
    struct stat info;
    if (lstat(entryPath.c_str(), &info) != 0) continue;  // gone since it was listed
    if (S_ISDIR(info.st_mode)) {
      subfolders.push_back(entryRelative);
      continue;
    }
    // A link counts as what it leads to; one to a folder, or to nothing, is left out.
    if (S_ISLNK(info.st_mode) && stat(entryPath.c_str(), &info) != 0) continue;
    if (S_ISREG(info.st_mode) && HasImageExtension(name)) found->push_back(entryRelative);
  }
  dir.reset();
  std::sort(subfolders.begin(), subfolders.end());
  for (const std::string& subfolder : subfolders) Walk(folder, subfolder, found, errors);
}

}  // namespace

std::vector<std::string> FindImageFiles(const std::string& folder, std::vector<std::string>* errors) {
  std::vector<std::string> found;
  Walk(folder, "", &found, errors);
  std::sort(found.begin(), found.end());
  return found;
}
