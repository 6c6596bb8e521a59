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

Options may stand anywhere; "--" ends them, and every argument after it is a
file name (as is a lone "-"): a file named -n is given as -- -n or ./-n.
  -o, --output-dir DIR  write the outputs into the folder DIR, which must exist,
                        instead of replacing the sheets; a relative name keeps
                        its folders there (made as needed), an absolute one or
                        one with ".." only its last part
  -r, --recursive       a folder among the filenames stands for every image
                        file in its tree (hidden ones and links to folders
                        left out); with -o the tree is copied into DIR
      --to ORDER        write the rows in ORDER (each of N, E, S, W once)
                        instead of NESW: --to SWEN NWSE turns LPC rows into
                        RPG Maker's
  -n, --dry-run         read and check every sheet and say what would be
                        written, but write nothing
  -j, --jobs N          decode and encode N sheets at a time (default: one per
                        processor core)
      --copy-alpha      copy every pixel as it is; by default only fully opaque
                        pixels are copied and all others become transparent
      --keep-tail       copy the rows below the last whole block to where they
                        are; by default they are left transparent
      --lossless        both --copy-alpha and --keep-tail
      --compact         write each output as the smallest PNG of its pixels
                        (palette, grey or RGB where they allow), keeping a PNG
                        input's colour chunks; the same pixels, slower to write
      --memory SIZE     let the sheets in flight take at most SIZE of memory,
                        e.g. 512M or 2G (default: half of what the process can
                        have)
      --no-window       never open a window
      --preview         after the pass, keep the window open and play each
                        direction's frames of the written sheets (frames are
                        W wide); Left/Right step through them, Esc ends
  -q, --quiet           print only errors: no warnings, no progress line (both
                        appear only when standard error is a terminal) and
                        no summary of the pixels and rows lost
  -h, --help            print this help and exit
      --version         print the version and exit

Common row orders of art packs, as direction strings:
  NWSE  rows running up, left, down, right
  SWEN  rows running down, left, right, up
  SEWN  rows running down, right, left, up

Examples:
  tessarow -o fixed SWEN 64x64 hero.png villain.png
      writes fixed/hero.png and fixed/villain.png, rows in N, E, S, W order
  tessarow -r -o fixed --keep-tail NWSE 64x64 lpc/
      writes the sheets of the tree lpc/ reordered into fixed/lpc/

Exit status: 0 when all went well, 1 when some sheet could not be read or
written, 255 (-1) when the arguments are wrong and no file was touched,
128 + N when stopped by signal N after the writes under way.
)";

const char* const kVersion = "tessarow " TESSAROW_VERSION;
