// How a file name or an argument appears in a message: between single quotes, with the
// bytes that could act on a terminal written out instead.
#ifndef TESSAROW_QUOTED_NAME_H
#define TESSAROW_QUOTED_NAME_H

#include <string>

// `name` between single quotes. Printable characters, valid UTF-8 among them, come out as
// they are; control characters come out as C escapes (\n, \t, \x1b), and so do the bytes of
// a C1 control character or of invalid UTF-8 (\xc2\x9b, \xff). The same wherever the
// message goes, so a name can neither hide its own line nor change the terminal.
std::string QuotedName(const std::string& name);

#endif  // TESSAROW_QUOTED_NAME_H
