// The steps the modes of a run add to a sheet's: with --data the frame data written beside
// the output.
#ifndef TESSAROW_MODE_STEPS_H
#define TESSAROW_MODE_STEPS_H

#include <optional>
#include <string>
#include <vector>

#include "files/file_identity.h"
#include "sheet/frame_data.h"
#include "sheet/run_config.h"

// The frame data of `written`, its `animations`, in the folder the sheet was written in,
// setting `identity` to the file written; returns the line that says the data could not be
// written, if they could not.
std::optional<std::string> WriteFrameData(const std::vector<Animation>& animations, const WrittenSheet& written,
                                          const RunOptions& options, FileIdentity* identity);

#endif  // TESSAROW_MODE_STEPS_H
