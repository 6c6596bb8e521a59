// --update: which sheets' outputs are up to date, and the record of those written.
#ifndef TESSAROW_UPDATE_CHECK_H
#define TESSAROW_UPDATE_CHECK_H

#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/failure.h"
#include "files/update_record.h"
#include "sheet/run_config.h"

// What besides its input shapes the bytes of an output: the build, the direction string,
// the frame size and every option that changes what is written.
std::string OutputRecipe(const RunOptions& options);

// Whether the outputs of sheet `sheet_file`, written to `output`, are those `record` says
// were made from that very input file, as it is now, by `recipe`, and are untouched since.
bool UpToDate(const UpdateRecord& record, const std::string& recipe, const RunOptions& options,
              const std::string& sheet_file, const std::string& output);

// Whether no sheet of `options` is to be written where the record is kept; prints, on
// standard error, one line for each that is.
bool OutputsClearOfRecord(const RunOptions& options);

// Takes every sheet whose outputs are up to date out of the sheet jobs of *options; returns
// how many were.
size_t LeaveOutUpToDate(const UpdateRecord& record, const std::string& recipe, RunOptions* options);

// "tessarow: 1998 of 2000 sheets up to date in 'out', not read"
std::string UpToDateLine(size_t up_to_date, size_t count, const std::string& output_dir);

// Records, in the output folder's record, every output of `written` (by the sheet jobs of
// `options`) that is still the very file this run left: one that another run has replaced
// since is not claimed, nor one whose input is no older than `started`, the file system's
// time when the run began.
std::optional<Failure> RecordWritten(const RunOptions& options, const std::string& recipe,
                                     const std::vector<WrittenSheet>& written, const struct timespec& started);

// The file system's time now: the coarse clock it stamps files with.
struct timespec FileClockNow();

#endif  // TESSAROW_UPDATE_CHECK_H
