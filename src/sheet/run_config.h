// The run configuration: what the command line asked for, and what the pass reports back.
//
// The process-wide names are written on the main thread, once, before the engine starts.
// The command line makes RunOptions from them and hands it to the application, which hands
// what each step needs down as parameters, and hands a PassResult back: nothing below the
// command line reads the process-wide names.
#ifndef TESSAROW_RUN_CONFIG_H
#define TESSAROW_RUN_CONFIG_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "files/file_identity.h"
#include "olc/sprite.h"
#include "sheet/layout_choice.h"
#include "sheet/sheet_geometry.h"
#include "sheet/sheet_job.h"

// For input row slot c of a block, the output slot is c + rowOffsets[c].
extern std::array<int32_t, 4> rowOffsets;
extern int32_t frameWidth;
extern int32_t frameHeight;
// Sheet file names exactly as given on the command line, or as found under a folder given
// with --recursive (the folder's name, then the path below it): the inputs of the sheet jobs.
extern std::vector<std::string> sheetFiles;

// The geometry that rowOffsets, frameWidth and frameHeight describe, its blocks along `axis`.
SheetGeometry RunGeometry(BlockAxis axis);

// Everything else the command line sets.
struct RunOptions {
  // The direction of each row slot of an output block, top to bottom (with --columns each
  // column slot, left to right): NESW unless --to.
  std::string outputOrder = "NESW";
  // The frame size and where each line of a block goes, from rowOffsets, frameWidth and
  // frameHeight; whether a block is four frame rows, or with --columns four frame columns.
  SheetGeometry geometry;
  // The sheets, in command-line order.
  std::vector<SheetJob> sheetJobs;
  // How many sheets are decoded, and encoded, at the same time.
  unsigned jobCount = 1;
  // Folder the outputs are written into; empty: the working directory.
  std::string outputDir;
  // Folders among the file arguments stand for the image files in their trees.
  bool recursive = false;
  // Patterns (fnmatch) of the paths below a walked folder that the walk leaves out.
  std::vector<std::string> excluded;
  // Files (--files-from) whose names, one a line or NUL-ended with `nullSeparated`, are
  // sheets as well.
  std::vector<std::string> nameLists;
  bool nullSeparated = false;
  // Under -o, leave out the sheets whose outputs are up to date.
  bool update = false;
  // Say each output as it is written, and each image a walk skipped.
  bool verbose = false;
  // Load and check every sheet and say what would be written, but write nothing.
  bool dryRun = false;
  // Run without ever opening the engine's window.
  bool noWindow = false;
  // After the pass, keep the window open and play the written sheets' frames.
  bool preview = false;
  // No warnings, no progress line and no loss summary; errors are still printed.
  bool quiet = false;
  // Copy every pixel as it is (the normal pixel mode) instead of only the fully opaque ones.
  bool copyAlpha = false;
  // Copy the lines after the last whole block (rows below it, or columns right of it) to the
  // same place instead of leaving them blank.
  bool keepTail = false;
  // Write each output as the smallest PNG of its pixels, keeping a PNG input's colour chunks.
  bool compactOutput = false;
  // Write beside each output a JSON file of where its animations' frames lie.
  bool frameData = false;
  // The names of the blocks, top to bottom, in the frame data; the rows kept below the last
  // block take the names after them.
  std::vector<std::string> blockNames;
  // blockFrameCounts[k]: how many frames every animation of the block (or kept row) named by
  // blockNames[k] has, visible or not; 0 where --blocks gives no count.
  std::vector<int32_t> blockFrameCounts;
  // How long each frame of the frame data lasts, in milliseconds.
  int32_t frameMs = 100;
  // The pixel size every sheet must have; 0 x 0: any. A walk skips images of another size.
  olc::vi2d sheetSize{0, 0};
  // --only-blocks, --frames and --mirror.
  LayoutChoice layout;
  // With --stack: the one file every sheet is drawn into, over the ones before it.
  std::string stackFile;
  // Write each animation of an output as a strip of its own instead of the output.
  bool split = false;
  // Read every sheet and say which do not fit the grid of the frame size; write nothing.
  bool checkGrid = false;
  // How much memory the sheets in flight may take, in bytes; 0: half of what the process can have.
  uint64_t memoryBudget = 0;
};

// A sheet the pass wrote: its output path, the file it left there and its size in pixels;
// the input file as it was read, and with --data the data file it left.
struct WrittenSheet {
  std::string path;
  FileIdentity identity;
  int32_t width = 0;
  int32_t height = 0;
  std::optional<FileIdentity> input;
  std::optional<FileIdentity> data;
};

// What the pass reports.
struct PassResult {
  // A sheet could not be read or written; decides the exit status.
  bool anySheetFailed = false;
  // The signal that stopped the pass early, or 0; the exit status is then 128 + it.
  int stopSignal = 0;
  // The outputs written, each file once in the order of its first sheet, as its last sheet
  // left it.
  std::vector<WrittenSheet> written;
  // With a dry run: the sheets read and decoded whole, by their place in the run, in order;
  // with --split, the sheets whose strips were all written.
  std::vector<size_t> checked;
};

#endif  // TESSAROW_RUN_CONFIG_H
