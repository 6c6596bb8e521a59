// What the tool prints about itself: the usage line, the help text and the version.
#ifndef TESSAROW_HELP_TEXT_H
#define TESSAROW_HELP_TEXT_H

#include <string>

// The one-line usage, printed when the arguments are too few or an option is wrong.
constexpr const char* kUsage = "Tessarow <NESW> <WxH> [filenames...]";
// The whole help, for --help: the usage line, the arguments, every option of the option
// table, and the exit status; it ends with a newline.
std::string HelpText();
// For --version: "tessarow" and the version number, then the build's fast paths and the
// libdeflate it was built with, on a line of its own; it ends with a newline.
std::string VersionText();

#endif  // TESSAROW_HELP_TEXT_H
