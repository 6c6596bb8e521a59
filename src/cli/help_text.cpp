/*
 * Builds the texts for --help and --version. The help is a fixed head, the entries of the option
 * table in table order, and a fixed tail, so an option added to the table shows up without an edit
 * here. The version text joins the build's version macro with the names that the filter, mask and
 * deflate code report.
 */
#include "cli/help_text.h"

#include "cli/option_table.h"
#include "codec/compact_png.h"
#include "codec/png_filter.h"
#include "olc/pixel_rows.h"

namespace {

constexpr const char* kHelpHead = R"(Tessarow <NESW> <WxH> [filenames...]
Tessarow [options] [--] <NESW> <WxH> [filenames...]

Redraws every block of four frame rows of each sprite sheet so that its rows
run north, east, south, west from top to bottom, and writes it as PNG.

  <NESW>     the order of the rows in each block of the input, four of the
             letters N, E, S, W in upper case: SWNE is south, west, north, east
  <WxH>      the frame size in pixels, e.g. 64x64; blocks are 4 x H rows high
  filenames  the sheets; each output is named after the part of the name after
             its last backslash (the whole name when it has none), so by
             default a sheet is replaced by its reordered version

Options may stand anywhere; "--" ends them, and every argument after it is a
file name (as is a lone "-"): a file named -n is given as -- -n or ./-n.
)";

// Starts with a newline, which leaves an empty line between the last option and this part.
constexpr const char* kHelpTail = R"(
Common row orders of art packs, as direction strings:
  NWSE  rows running up, left, down, right
  SWEN  rows running down, left, right, up
  SEWN  rows running down, right, left, up

Examples:
  tessarow -o fixed SWEN 64x64 hero.png villain.png
      writes fixed/hero.png and fixed/villain.png, rows in N, E, S, W order
  tessarow -r -o fixed --lossless --compact NWSE 64x64 lpc/
      writes the sheets of the tree lpc/ reordered into fixed/lpc/, every
      pixel kept, as small PNG files

Exit status: 0 when all went well, 1 when some sheet could not be read or
written (or with --check does not fit the grid), 255 (-1) when the arguments
are wrong and no file was touched, 128 + N when stopped by signal N after the
writes under way.
)";

}  // namespace

std::string HelpText() {
  std::string help = kHelpHead;
  for (const OptionSpec& option : OptionTable()) {
    // A heading stands only on the entry that opens a group; the newline before it sets the group
    // apart.
    if (option.heading) help += std::string("\n") + option.heading + "\n";
    help += OptionHelp(option);
  }
  return help + kHelpTail;
}

std::string VersionText() {
  // TESSAROW_VERSION is joined to the literals on both sides at compile time, so it has to be a
  // string literal itself.
  return std::string("tessarow " TESSAROW_VERSION "\nbuilt with: ") + SimdFilterName() + " PNG filters, " +
         olc::SimdRowsName() + " mask rule, libdeflate " + DeflateVersion() + "\n";
}
