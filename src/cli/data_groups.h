// With --data, the sheets of one pixel size share one table of animations, so the data file
// of each depends on every sheet of its size in the run: --update keeps such a group up to
// date only as a whole, and only with the sheets it was written with.
#ifndef TESSAROW_DATA_GROUPS_H
#define TESSAROW_DATA_GROUPS_H

#include <string>
#include <vector>

#include "files/update_record.h"
#include "sheet/run_config.h"

// The fingerprint of a group: the record keys of its outputs, in any order.
std::string GroupFingerprint(std::vector<std::string> keys);

// Takes the mark of `up_to_date` (by sheet) off every sheet whose size group has a sheet to
// redo, or is not the group the record says it was written with. The sizes of the sheets
// to redo are read from their headers; one that is no regular file may be any size, and
// leaves no sheet marked.
void KeepGroupsWhole(const UpdateRecord& record, const RunOptions& options, std::vector<bool>* up_to_date);

#endif  // TESSAROW_DATA_GROUPS_H
