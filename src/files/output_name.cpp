#include "files/output_name.h"

#include <sys/stat.h>

#include <optional>
#include <vector>

#include "files/file_identity.h"
#include "files/link_walk.h"

std::string OutputName(const std::string& sheet_file) {
  size_t slash = sheet_file.rfind('\\');
  return slash == std::string::npos ? sheet_file : sheet_file.substr(slash + 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (name.empty()) return folder;
  return folder.back() == '/' ? folder + name : folder + '/' + name;
}

std::string NameInsideFolder(const std::string& name) {
  std::vector<std::string> parts;
  bool leaves = !name.empty() && name.front() == '/';
  for (size_t start = 0; start <= name.size();) {
    size_t end = std::min(name.find('/', start), name.size());
    std::string part = name.substr(start, end - start);
    leaves = leaves || part == "..";
    if (!part.empty() && part != ".") parts.push_back(part);
    start = end + 1;
  }
  if (leaves) {
    size_t slash = name.find_last_not_of('/');
    std::string last = slash == std::string::npos ? "" : name.substr(0, slash + 1);
    last = last.substr(last.rfind('/') + 1);  // npos + 1 is 0: the whole name
    return last == "." || last == ".." ? "" : last;
  }
  std::string kept;
  for (const std::string& part : parts) kept = kept.empty() ? part : kept + '/' + part;
  return kept;
}

std::string OutputPath(const std::string& output_dir, const std::string& sheet_file) {
  std::string name = OutputName(sheet_file);
  if (output_dir.empty()) return name;
  name = NameInsideFolder(name);
  return name.empty() ? name : JoinPath(output_dir, name);
}

std::string FoundOutputPath(const std::string& output_dir, const std::string& folder, const std::string& relative) {
  if (output_dir.empty()) return JoinPath(folder, relative);
  return JoinPath(JoinPath(output_dir, NameInsideFolder(folder)), relative);
}

std::string SameFileKey(const std::string& path) {
  // A link that may not be followed is not written through, so it stands for itself.
  std::string file = path;
  static_cast<void>(FollowLinks(path, &file));
  const std::string name = LastNamePart(file);
  struct stat info;
  if (name.empty() || name == "." || name == "..")  // a folder, which is never replaced
    return stat(file.c_str(), &info) == 0 ? "folder " + FileText(IdentityOf(info)) : "path " + file;
  // The rename replaces the folder's entry, so that is what the key names: a bind mount
  // leads to the same folder, while a hard link is another entry, replaced on its own.
  if (stat(FolderOf(file).c_str(), &info) != 0) return "path " + file;
  return "entry " + FileText(IdentityOf(info)) + "/" + name;
}
