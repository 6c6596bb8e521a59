#include "cli/help_text.h"

const char* const kUsage = "Tessarow <NESW> <WxH> [filenames...]";

const char* const kHelp =
    R"(Tessarow <NESW> <WxH> [filenames...]
Tessarow [options] [--] <NESW> <WxH> [filenames...]

Redraws every block of four frame rows of each sprite sheet so that its rows
run north, east, south, west from top to bottom, and writes it as PNG.

  <NESW>     the order of the rows in each block of the input, four of the
             letters N, E, S, W in upper case: SWNE is south, west, north, east
  <WxH>      the frame size in pixels, e.g. 64x64; blocks are 4 x H rows high
  filenames  the sheets; each output is named after the part of the name after
             its last backslash (the whole name when it has none), so by
             default a sheet is replaced by its reordered version

Options, before <NESW> ("--" ends them; every argument after <WxH> is a file):
  -o, --output-dir DIR  write the outputs into the folder DIR, which must exist
  -n, --dry-run         read and check every sheet and say what would be
                        written, but write nothing
  -j, --jobs N          decode and encode N sheets at a time (default: one per
                        processor core)
      --copy-alpha      copy every pixel as it is; by default only fully opaque
                        pixels are copied and all others become transparent
      --keep-tail       copy the rows below the last whole block to where they
                        are; by default they are left transparent
      --no-window       never open a window
      --preview         after the pass, keep the window open and play each
                        direction's frames of the written sheets (frames are
                        W wide); Left/Right step through them, Esc ends
  -q, --quiet           print no warnings and no progress line, only errors
                        (both appear only when standard error is a terminal)
  -h, --help            print this help and exit
      --version         print the version and exit

Common row orders of art packs, as direction strings:
  NWSE  rows running up, left, down, right
  SWEN  rows running down, left, right, up
  SEWN  rows running down, right, left, up

Example:
  tessarow -o fixed SWEN 64x64 hero.png villain.png
      writes fixed/hero.png and fixed/villain.png, rows in N, E, S, W order

Exit status: 0 when all went well, 1 when some sheet could not be read or
written, 255 (-1) when the arguments are wrong and no file was touched.
)";

const char* const kVersion = "tessarow " TESSAROW_VERSION;
