/*
 * Holds the options as one constant table and looks up and prints its entries. An entry pairs the
 * help text with an `apply` function, so reading an option is a lookup by name or letter and then
 * a call through that pointer. The setters defined here take whatever text they get and return
 * true; those that check a value come from option_values. All of them write into the RunOptions
 * they are handed, so what a repeated option does, replace, append or fail, is up to its function.
 */
#include "cli/option_table.h"

#include "cli/option_values.h"

namespace {

// Where the help column of the option list starts.
constexpr size_t kHelpColumn = 24;

// The text is stored as given, with no look at the file system; given twice, the last folder
// counts.
bool SetOutputDir(const std::string& value, RunOptions* options, std::string*) {
  options->outputDir = value;
  return true;
}

// A switch that sets the flag `Flag` of the options.
template <bool RunOptions::*Flag>
bool Switch(const std::string&, RunOptions* options, std::string*) {
  // The flag is a template argument, so each switch gets a plain function of its own that fits the
  // table's `apply` pointer. Nothing here clears a flag, so repeating a switch changes nothing.
  options->*Flag = true;
  return true;
}

// Sets the same two flags as --copy-alpha and --keep-tail, so it can be mixed with them in any
// order.
bool SetLossless(const std::string&, RunOptions* options, std::string*) {
  options->copyAlpha = options->keepTail = true;
  return true;
}

// The axis is an enum value, and Switch takes only pointers to bool members, hence a setter of its
// own.
bool SetColumns(const std::string&, RunOptions* options, std::string*) {
  options->geometry.axis = BlockAxis::kColumns;
  return true;
}

// There is one stack output for the run, so a second --stack replaces the first.
bool SetStackFile(const std::string& value, RunOptions* options, std::string*) {
  options->stackFile = value;
  return true;
}

// Appends, so the patterns of repeated options add up in the order given.
bool AddExcluded(const std::string& value, RunOptions* options, std::string*) {
  options->excluded.push_back(value);
  return true;
}

// Only notes the name. The list is not opened here, so a --null that stands after --files-from can
// still set its flag before the reading.
bool AddNameList(const std::string& value, RunOptions* options, std::string*) {
  options->nameLists.push_back(value);
  return true;
}

// For --help and --version, whose effect lies in the entry's `end` value; with this in place no
// entry has a null `apply`.
bool Nothing(const std::string&, RunOptions*, std::string*) { return true; }

// The fields follow the order of OptionSpec; `end` and `heading` may be left out, but an entry
// with a heading has to spell out OptionEnd::kNone before it. `value` and `needs` are both null
// for a switch and both set otherwise. The letter 0 means no short form, while the '0' of --null
// is the character, typed as -0. Help lines are broken by hand, and the last has no '\n' because
// OptionHelp adds it.
constexpr OptionSpec kOptions[] = {
    {'o', "output-dir", "DIR", "a folder",
     "write the outputs into the folder DIR (made, with its\n"
     "parents, when missing) instead of replacing the sheets;\n"
     "a relative name keeps its folders there, an absolute\n"
     "one or one with \"..\" only its last part",
     SetOutputDir},
    {'r', "recursive", nullptr, nullptr,
     "a folder among the filenames stands for every image\n"
     "file in its tree (hidden ones and links to folders\n"
     "left out); with -o the tree is copied into DIR",
     Switch<&RunOptions::recursive>},
    {0, "exclude", "GLOB", "a pattern",
     "leave out of the walks of -r the files and folders whose\n"
     "path below the walked folder matches GLOB (*, ?, [...];\n"
     "* also matches /); may be given more than once",
     AddExcluded},
    {0, "files-from", "FILE", "a list file",
     "also reorder the files named in FILE (\"-\": standard\n"
     "input), one a line, after the filenames; taken as a\n"
     "walk takes what it finds: --exclude applies to the\n"
     "name as listed, images lower than a block are skipped",
     AddNameList},
    {'0', "null", nullptr, nullptr,
     "the names in --files-from's lists end with a NUL byte,\n"
     "not a newline (find -print0, git ls-files -z)",
     Switch<&RunOptions::nullSeparated>},
    {'u', "update", nullptr, nullptr,
     "with -o, leave out every sheet whose outputs are up to\n"
     "date: made by this version from the input as it is now,\n"
     "with the same options, and not touched since (kept in\n"
     "DIR/.tessarow-record); a summary line counts them",
     Switch<&RunOptions::update>},
    {0, "to", "ORDER", "a row order",
     "write the rows in ORDER (each of N, E, S, W once)\n"
     "instead of NESW: --to SWEN NWSE turns LPC rows into\n"
     "RPG Maker's",
     ReadOutputOrder},
    {0, "columns", nullptr, nullptr,
     "the directions run across: a block is four frame\n"
     "columns (W wide), redrawn to run in NESW (or --to's)\n"
     "order from left to right; --keep-tail then keeps the\n"
     "columns right of the last block",
     SetColumns},
    {0, "only-blocks", "LIST", "a block list",
     "write only these blocks, in this order: their\n"
     "numbers from 1, their --blocks names, or tail1, ... for\n"
     "the rows below the last block; e.g. 3 or walk,tail1",
     ReadOnlyBlocks, OptionEnd::kNone, "From one layout to another:"},
    {0, "frames", "LIST", "a frame list",
     "write only these frames of each row, in this order,\n"
     "counted from 0, with ranges and repeats: 2,0,6 or 1-8;\n"
     "a frame past the sheet's width is blank",
     ReadFrameList},
    {0, "mirror", "D=S", "two directions",
     "draw direction D's row of each block as S's, every\n"
     "frame flipped left to right in its cell: E=W makes east\n"
     "from west; may be given more than once",
     ReadMirror},
    {0, "stack", "FILE", "a file name",
     "draw the sheets, each as the options make it, over one\n"
     "another into the one output FILE (under -o in DIR), the\n"
     "first at the bottom; all must be of one size",
     SetStackFile},
    {0, "split", nullptr, nullptr,
     "write each animation (a block's direction row) as a\n"
     "strip of its own beside where the sheet would go:\n"
     "hero_walk_north.png, ...; with --data, its data too",
     Switch<&RunOptions::split>},
    {'n', "dry-run", nullptr, nullptr,
     "read and check every sheet and say what would be\n"
     "written, but write nothing",
     Switch<&RunOptions::dryRun>, OptionEnd::kNone, "Running, pixels and files:"},
    {'j', "jobs", "N", "a number",
     "decode and encode N sheets at a time (default: one per\n"
     "processor core)",
     ReadJobCount},
    {0, "copy-alpha", nullptr, nullptr,
     "copy every pixel as it is; by default only fully opaque\n"
     "pixels are copied and all others become transparent",
     Switch<&RunOptions::copyAlpha>},
    {0, "keep-tail", nullptr, nullptr,
     "copy the rows below the last whole block to where they\n"
     "are; by default they are left transparent",
     Switch<&RunOptions::keepTail>},
    {0, "lossless", nullptr, nullptr, "both --copy-alpha and --keep-tail", SetLossless},
    {0, "compact", nullptr, nullptr,
     "write each output as the smallest PNG of its pixels\n"
     "(palette, grey or RGB where they allow), keeping a PNG\n"
     "input's colour chunks; the same pixels, slower to write",
     Switch<&RunOptions::compactOutput>},
    {0, "data", nullptr, nullptr,
     "write beside each output a JSON file (its name with\n"
     ".json) of where each animation's frames lie, as Pixi's\n"
     "and Phaser's atlas and Aseprite loaders read it; frames\n"
     "are W wide, and sheets of one size share their\n"
     "animations",
     Switch<&RunOptions::frameData>},
    {0, "blocks", "NAMES", "block names",
     "name the blocks, top to bottom, in the --data file,\n"
     "each with its frame count if need be, e.g.\n"
     "spellcast:7,thrust:8,walk:9,slash:6,shoot:13 (default:\n"
     "block1, block2, ...; rows kept below them: tail1, ...);\n"
     "without a count a block's frames run to the last cell\n"
     "visible in any sheet of its size in the run",
     ReadBlockNames},
    {0, "frame-ms", "MS", "a frame time",
     "how long each frame lasts in the --data file, in\n"
     "milliseconds (default: 100)",
     ReadFrameMs},
    {0, "sheet-size", "WxH", "a sheet size",
     "take only sheets of WxH pixels: a walk of -r skips\n"
     "images of another size, a sheet named on the command\n"
     "line is refused, --check names each",
     ReadSheetSize},
    {0, "check", nullptr, nullptr,
     "read every sheet, write nothing, and name each one that\n"
     "does not fit the grid of WxH frames; exit status 1 if\n"
     "any does not or cannot be read",
     Switch<&RunOptions::checkGrid>},
    {0, "memory", "SIZE", "a size",
     "let the sheets in flight take at most SIZE of memory,\n"
     "e.g. 512M or 2G (default: half of what the process can\n"
     "have)",
     ReadMemoryBudget},
    {0, "no-window", nullptr, nullptr, "never open a window", Switch<&RunOptions::noWindow>},
    {0, "preview", nullptr, nullptr,
     "after the pass, keep the window open and play each\n"
     "direction's frames of the written sheets (with -n: of\n"
     "the inputs reordered, writing nothing; frames are W\n"
     "wide); Left/Right: sheets, Up/Down: blocks, Esc: end",
     Switch<&RunOptions::preview>},
    {'v', "verbose", nullptr, nullptr,
     "say each output as it is written ('a.png' ->\n"
     "'fixed/a.png') and each image a walk skipped",
     Switch<&RunOptions::verbose>},
    {'q', "quiet", nullptr, nullptr,
     "print only errors: no warnings, no progress line (both\n"
     "appear only when standard error is a terminal) and\n"
     "no summary of the pixels and rows lost",
     Switch<&RunOptions::quiet>},
    {'h', "help", nullptr, nullptr, "print this help and exit", Nothing, OptionEnd::kHelp},
    {0, "version", nullptr, nullptr, "print the version and exit", Nothing, OptionEnd::kVersion},
};

}  // namespace

// The span points at the constant table itself, so it and the entries found below stay valid for
// the whole run.
std::span<const OptionSpec> OptionTable() { return kOptions; }

// Matches whole names only: "output-dir" finds its entry, while "output" or "output-dir=x" gives
// null, so a value joined with '=' has to be cut off before the call.
const OptionSpec* FindLongOption(const std::string& name) {
  for (const OptionSpec& option : kOptions)
    if (name == option.name) return &option;
  return nullptr;
}

// The test of option.letter passes over the long-only entries; without it a NUL letter would match
// the first of them, --exclude.
const OptionSpec* FindShortOption(char letter) {
  for (const OptionSpec& option : kOptions)
    if (option.letter && letter == option.letter) return &option;
  return nullptr;
}

// Lays out one entry: the names, padding up to the help column, then the help lines. For -o the
// names "  -o, --output-dir DIR" take 22 characters, so 2 spaces bring the text to column 24.
std::string OptionHelp(const OptionSpec& option) {
  // Six spaces are as wide as "  -o, ", so the long names line up with or without a letter.
  std::string names = option.letter ? std::string("  -") + option.letter + ", " : std::string(6, ' ');
  names += std::string("--") + option.name;
  if (option.value) names += std::string(" ") + option.value;
  // The test comes before the subtraction because sizes are unsigned: names longer than the column
  // would wrap round to a huge padding. They get two spaces instead.
  names.append(names.size() + 2 <= kHelpColumn ? kHelpColumn - names.size() : 2, ' ');
  std::string text = names;
  for (const char* line = option.help; *line;) {
    const char* end = line;
    while (*end && *end != '\n') ++end;
    // The first line follows the names; only the further ones are indented by the full column.
    if (line != option.help) text += std::string(kHelpColumn, ' ');
    text.append(line, end);
    text += '\n';
    // Steps over the newline, or stays on the closing NUL, which ends the loop.
    line = *end ? end + 1 : end;
  }
  return text;
}
