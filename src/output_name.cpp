#include "output_name.h"

std::string OutputName(const std::string& sheet_file) {
  size_t slash = sheet_file.rfind('\\');
  return slash == std::string::npos ? sheet_file : sheet_file.substr(slash + 1);
}
