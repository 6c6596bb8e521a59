// The wording of the lines the pass prints about sheets: what could not be read or written
// and why, and what a stopped run left undone. Each is one line, fitted to the terminal
// where it is long.
#ifndef TESSAROW_PASS_MESSAGES_H
#define TESSAROW_PASS_MESSAGES_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "olc/sprite.h"
#include "sheet/block_plan.h"

// "tessarow: cannot read 'hero.png': no such file"; `what` is "read", "write", ...
std::string SheetError(const std::string& what, const std::string& name, const std::string& reason);

// The output of `sheet_file` could not be written to `output` for `reason`. An empty output
// name says nothing, so the sheet it came from is named instead.
std::string WriteError(const std::string& sheet_file, const std::string& output, const std::string& reason);

// The file an output would replace is no longer the one the run knows, for `reason`.
std::string ChangedError(const std::string& output, const std::string& reason);

// The end-of-run sync of new outputs failed for `reason`: they are written but may not
// survive a crash.
std::string UnsyncedError(const std::string& reason);

// "300 pixels high, less than one block of four 64-pixel rows", for a sheet of `lines` pixel
// lines along the blocks of `geometry` (with --columns: wide, columns).
std::string LessThanOneBlock(int32_t lines, const SheetGeometry& geometry);

// A frame size too tall (too wide, with --columns) for the sheet would leave nothing of it
// but blank lines.
std::string NoBlockError(const std::string& sheet_file, int32_t lines, const SheetGeometry& geometry);

// A --split strip whose name is a sheet of the run:
//   tessarow: not writing 'hero_walk_north.png' (a strip of 'hero.png'): it is a sheet of this run
// Why none of the strips of `sheet_file` is written: `strip` may not be, for `reason`
// ("it is a symbolic link, ...").
std::string StripRefusedError(const std::string& sheet_file, const std::string& strip, const std::string& reason);

// A sheet that lacks what --only-blocks names, `reason` the plan's:
//   tessarow: 'hero.png' has no block 5, only 4; not written
std::string LayoutError(const std::string& sheet_file, const std::string& reason);

// An image a folder walk found that is lower (narrower) than one block is no sheet of this
// frame size, and is skipped: with -v each is said, and the run ends with one line for all.
// Each is one line, however long its name.
std::string SkippedLine(const std::string& sheet_file, int32_t lines, const SheetGeometry& geometry);
std::string SkippedSummary(size_t count, const SheetGeometry& geometry, const std::string& first);

// --sheet-size: an image of another pixel size is no sheet of the run. Named on the command
// line it is refused; a walk skips it (with -v each is said, and the run ends with one line
// for all); --check names it as not fitting.
std::string OtherSizeError(const std::string& sheet_file, olc::vi2d size, olc::vi2d wanted);
std::string SkippedOtherSizeLine(const std::string& sheet_file, olc::vi2d size, olc::vi2d wanted);
std::string SkippedOtherSizeSummary(size_t count, const std::string& first, olc::vi2d wanted);
std::string OtherSizeCheckLine(const std::string& sheet_file, olc::vi2d size, olc::vi2d wanted);

// What -v says for each output written.
std::string WrittenLine(const std::string& sheet_file, const std::string& output);

// Under -o an output that is an input's own file is refused rather than replaced, and the
// way out named: a folder of the outputs' own.
std::string OutputIsInputError(const std::string& output, const std::string& input);

// Sheet `sheet_file`'s --data file `data_path` is not written where it is also `other`: a
// sheet of the run (read or written), or with `other_data` the data file of sheet `other`.
std::string DataClashError(const std::string& data_path, const std::string& other, bool other_data);

// The sheet written to `output` is not, since two animations of its --data file would share
// the name `name`: one of them would be lost to every loader.
std::string SharedNameError(const std::string& output, const std::string& name);

// The sheet written to `output` is not, since its --data file `data_path` could not be, for
// `reason` ("is a symbolic link, ...").
std::string DataFileError(const std::string& output, const std::string& data_path, const std::string& reason);

// A sheet that needs more memory than the process can have at all.
std::string TooLargeError(const std::string& sheet_file, int32_t width, int32_t height, uint64_t cost, uint64_t budget);

// "tessarow: stopped by SIGINT: 3 of 10 sheets written; sheets 4-10 ('a.png' to 'j.png')
// were not"; sheets from `from` (counted from 0) on were not written, none when it is
// `count`.
std::string StopLine(const char* signal_name, size_t written, size_t count, size_t from,
                     const std::string& first_not_written, const std::string& last);

// The same after a second signal, when the writes under way have run out of order:
// `not_written` are the sheets (counted from 0, in order) of the run's end that were not
// written, by their numbers from 1 ("sheets 4, 6 and 8-10 ('d.png' to 'j.png') were not").
std::string HardStopLine(const char* signal_name, size_t written, size_t count, const std::vector<size_t>& not_written,
                         const std::vector<std::string>& names);

// The --data files of `count` sheets, the first `first_sheet`, leave out the partial frame at
// the end of each row (column), the sheets not being a whole number of frames wide (high).
std::string PartialFrameWarning(const std::string& first_sheet, size_t count, const SheetGeometry& geometry);

#endif  // TESSAROW_PASS_MESSAGES_H
