// The run configuration: what the command line asked for, shared by the front end and the pass.
//
// Written on the main thread before the engine starts, read afterwards on its worker thread;
// starting the thread orders the writes before the reads.
#ifndef TESSAROW_RUN_CONFIG_H
#define TESSAROW_RUN_CONFIG_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "olc/sprite.h"

// For input row slot c of a block, the output slot is c + rowOffsets[c].
extern std::array<int32_t, 4> rowOffsets;
// The direction of each row slot of an output block, top to bottom: NESW unless --to says
// otherwise. Read when the direction string is, to fill rowOffsets.
extern std::string outputOrder;
extern int32_t frameWidth;
extern int32_t frameHeight;
// Sheet file names exactly as given on the command line, or as found under a folder given
// with --recursive (the folder's name, then the path below it).
extern std::vector<std::string> sheetFiles;
// sheetFound[i]: sheetFiles[i] was found under a folder, as a regular file, so it is read
// only while it still is one.
extern std::vector<bool> sheetFound;
// outputFiles[i] is where the sheet of sheetFiles[i] is written.
extern std::vector<std::string> outputFiles;
// sheets[i] is decoded from sheetFiles[i] shortly before it is drawn, and freed once it is.
extern std::vector<std::unique_ptr<olc::Sprite>> sheets;

// How many sheets are decoded, and encoded, at the same time.
extern unsigned jobCount;

// Folder the outputs are written into; empty: the working directory.
extern std::string outputDir;
// Folders among the file arguments stand for the image files in their trees.
extern bool recursive;
// Load and check every sheet and say what would be written, but write nothing.
extern bool dryRun;
// Run without ever opening the engine's window.
extern bool noWindow;
// After the pass, keep the window open and play the written sheets' frames.
extern bool preview;
// No warnings and no progress line; errors are still printed.
extern bool quiet;
// Copy every pixel as it is (the normal pixel mode) instead of only the fully opaque ones.
extern bool copyAlpha;
// Copy the rows below the last whole block to the same place instead of leaving them blank.
extern bool keepTail;

// Write each output as the smallest PNG of its pixels, keeping a PNG input's colour chunks.
extern bool compactOutput;
// How much memory the sheets in flight may take, in bytes; 0: half of what the process can have.
extern uint64_t memoryBudget;

// Set by the pass when a sheet could not be read or written; decides the exit status.
extern bool anySheetFailed;
// The signal that stopped the pass early, or 0; the exit status is then 128 + it.
extern int stopSignal;

#endif  // TESSAROW_RUN_CONFIG_H
