/*
 * Cuts a sheet's name after its last backslash and puts the output folder before it, with a slash
 * only where the folder lacks one.
 */
#include "output_name.h"

std::string OutputName(const std::string& sheet_file) {
  size_t slash = sheet_file.rfind('\\');
  return slash == std::string::npos ? sheet_file : sheet_file.substr(slash + 1);
}

std::string OutputPath(const std::string& output_dir, const std::string& sheet_file) {
  std::string name = OutputName(sheet_file);
  if (output_dir.empty() || name.empty()) return name;
  return output_dir.back() == '/' ? output_dir + name : output_dir + '/' + name;
}
