// What the tool prints about itself: the usage line, the help text and the version.
#ifndef TESSAROW_HELP_TEXT_H
#define TESSAROW_HELP_TEXT_H

// The one-line usage, printed when the arguments are too few or an option is wrong.
extern const char* const kUsage;
// The whole help, for --help; starts with the usage line and ends with a newline.
extern const char* const kHelp;
// "tessarow" and the version number, for --version.
extern const char* const kVersion;

#endif  // TESSAROW_HELP_TEXT_H
