// The steps the modes of a run add to a sheet's: with --data the frame data written beside
// the output.
#ifndef TESSAROW_MODE_STEPS_H
#define TESSAROW_MODE_STEPS_H

#include <optional>
#include <string>

#include "olc/sprite.h"
#include "sheet/run_config.h"

// After the write of `canvas` to `output`: its frame data, in the folder the sheet was just
// written in. Sets `partial_cell` when the data leave a partial frame out; returns the line
// that says the data could not be written, if they could not.
std::optional<std::string> WriteFrameData(const olc::Sprite& canvas, const std::string& output,
                                          const RunOptions& options, bool* partial_cell);

#endif  // TESSAROW_MODE_STEPS_H
