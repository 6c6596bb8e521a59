// Sheet names read from a list file (--files-from), as find, git ls-files or a build
// system writes them.
#ifndef TESSAROW_NAME_LIST_H
#define TESSAROW_NAME_LIST_H

#include <optional>
#include <string>
#include <vector>

// Appends the names in the file `list` ("-": standard input) to *names, in order: one a
// line, or with `null_separated` one per NUL-ended run of bytes, so that a name may hold
// any byte but NUL. Empty names are passed over; the last name need not be ended. The
// reason the list cannot be read, if it cannot ("cannot read list 'x': no such file").
std::optional<std::string> ReadNameList(const std::string& list, bool null_separated, std::vector<std::string>* names);

#endif  // TESSAROW_NAME_LIST_H
