// The command line's options: one table that the parser, the help text and the tests all
// read, so that they cannot drift apart.
#ifndef TESSAROW_OPTION_TABLE_H
#define TESSAROW_OPTION_TABLE_H

#include <span>
#include <string>

#include "sheet/run_config.h"

// What reading an option does besides setting a value: --help and --version end the
// program once the whole command line has been read up to them.
enum class OptionEnd { kNone, kHelp, kVersion };

struct OptionSpec {
  char letter;        // 0 when there is only the long form
  const char* name;   // the long form, without "--"
  const char* value;  // the value's name in the help ("DIR"), null for a switch
  const char* needs;  // the value as a missing-value message names it ("a folder")
  // The help text beside the option, one line per '\n', each at most 54 columns.
  const char* help;
  // Sets what the option stands for; false with *err when `value` is not one it takes.
  bool (*apply)(const std::string& value, RunOptions* options, std::string* err);
  OptionEnd end = OptionEnd::kNone;
  // A heading the help puts above the option, starting a group of options; null for none.
  const char* heading = nullptr;
};

// Every option, in the order the help lists them.
std::span<const OptionSpec> OptionTable();

const OptionSpec* FindLongOption(const std::string& name);
const OptionSpec* FindShortOption(char letter);

// "  -o, --output-dir DIR  write the outputs ..." and the help's further lines, aligned as
// the help shows them.
std::string OptionHelp(const OptionSpec& option);

#endif  // TESSAROW_OPTION_TABLE_H
