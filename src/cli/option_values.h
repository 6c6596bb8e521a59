// Reading the command line's values: the direction string, the frame size and the values of
// the options that take one. Each leaves its target as it was when the text is not one it
// takes, and says why in *err.
#ifndef TESSAROW_OPTION_VALUES_H
#define TESSAROW_OPTION_VALUES_H

#include <cstdint>
#include <optional>
#include <string>

#include "sheet/run_config.h"

// The direction string: exactly four of the upper-case letters N, E, S, W, repeats allowed.
// Fills rowOffsets, sending each letter to its slot in `output_order`.
bool ReadDirections(const std::string& directions, const std::string& output_order, std::string* err);

// The size argument WIDTHxHEIGHT, split at the first lower-case 'x'; each part is read as
// the standard base-10 string-to-integer conversion reads it (leading white space, a sign,
// digits, the rest ignored) and must fit in 32 bits; the height must be at least 1.
// Fills frameWidth and frameHeight.
bool ReadFrameSize(const std::string& size, std::string* err);

// The value of --to: the upper-case letters N, E, S, W, each once, in the order the rows of
// an output block take. Fills options->outputOrder.
bool ReadOutputOrder(const std::string& order, RunOptions* options, std::string* err);

// The value of --jobs: a whole number of at least 1, in decimal digits only. Fills
// options->jobCount.
bool ReadJobCount(const std::string& jobs, RunOptions* options, std::string* err);

// The value of --blocks: names separated by commas, none empty and each given once, each
// perhaps with its frame count after a colon (walk:9). Fills options->blockNames and
// options->blockFrameCounts.
bool ReadBlockNames(const std::string& names, RunOptions* options, std::string* err);

// The value of --frame-ms: a whole number of milliseconds, at least 1. Fills options->frameMs.
bool ReadFrameMs(const std::string& ms, RunOptions* options, std::string* err);

// The value of --sheet-size: WIDTHxHEIGHT in pixels, both at least 1, in decimal digits
// only. Fills options->sheetSize.
bool ReadSheetSize(const std::string& size, RunOptions* options, std::string* err);

// The value of --only-blocks: entries separated by commas, each a block's number from 1,
// "tail" and a number from 1, or a name (which --blocks must give, checked once the whole
// command line is read). Fills options->layout.blocks.
bool ReadOnlyBlocks(const std::string& list, RunOptions* options, std::string* err);

// The value of --frames: frame numbers from 0 and ranges of them (1-8, or 8-1 backwards)
// separated by commas, repeats allowed. Fills options->layout.frames.
bool ReadFrameList(const std::string& list, RunOptions* options, std::string* err);

// A value of --mirror: D=S, two different directions, D not mirrored already. Sets
// options->layout.mirrorOf[D].
bool ReadMirror(const std::string& pair, RunOptions* options, std::string* err);

// The names in --only-blocks, looked up in --blocks; false with *err for one it does not give.
bool ResolveBlockNames(RunOptions* options, std::string* err);

// The value of --memory: a size such as 512M or 2G. Fills options->memoryBudget.
bool ReadMemoryBudget(const std::string& size, RunOptions* options, std::string* err);

// A size such as "2G", "512M", "64k" or "1000000" (bytes; K, M, G and T count in powers of
// 1024, upper or lower case, with or without a B or iB after them); nullopt when it is not
// one, or is 0.
std::optional<uint64_t> ReadMemorySize(const std::string& text);

#endif  // TESSAROW_OPTION_VALUES_H
