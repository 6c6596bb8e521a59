#include "files/output_name.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "files/link_walk.h"

std::string OutputName(const std::string& sheet_file) {
  size_t slash = sheet_file.rfind('\\');
  return slash == std::string::npos ? sheet_file : sheet_file.substr(slash + 1);
}

std::string OutputPath(const std::string& output_dir, const std::string& sheet_file) {
  std::string name = OutputName(sheet_file);
  if (output_dir.empty() || name.empty()) return name;
  return output_dir.back() == '/' ? output_dir + name : output_dir + '/' + name;
}

namespace {

std::optional<std::string> RealPath(const std::string& path) {
  std::unique_ptr<char, decltype(&std::free)> real(realpath(path.c_str(), nullptr), &std::free);
  if (!real) return std::nullopt;
  return std::string(real.get());
}

}  // namespace

std::string SameFileKey(const std::string& path) {
  std::string err;
  // A link that may not be followed is not written through, so it stands for itself.
  const std::string file = FollowLinks(path, &err).value_or(path);
  const std::string name = LastNamePart(file);
  // The links are followed, so the file's real path is its real folder and its name.
  if (name.empty() || name == "." || name == "..") return RealPath(file).value_or(file);
  std::optional<std::string> folder = RealPath(FolderOf(file));
  if (!folder) return file;
  return folder->back() == '/' ? *folder + name : *folder + "/" + name;
}

bool LeavesFolder(const std::string& name) {
  if (!name.empty() && name.front() == '/') return true;
  for (size_t start = 0; start <= name.size();) {
    size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (name.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}
