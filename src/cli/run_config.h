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
extern int32_t frameWidth;
extern int32_t frameHeight;
// Sheet file names exactly as given on the command line.
extern std::vector<std::string> sheetFiles;
// sheets[i] is loaded from sheetFiles[i]; one that could not be loaded is 0 x 0.
extern std::vector<std::unique_ptr<olc::Sprite>> sheets;

// Whether sheets[i] holds an image; one whose file could not be read is empty.
bool SheetLoaded(size_t i);

// How many sheets are decoded, and encoded, at the same time.
extern unsigned jobCount;

// Folder the outputs are written into; empty: the working directory.
extern std::string outputDir;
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

// Set by the pass when a sheet could not be read or written; decides the exit status.
extern bool anySheetFailed;

#endif  // TESSAROW_RUN_CONFIG_H
