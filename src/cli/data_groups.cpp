/*
 * Compares the sheets by pixel size in two passes: the first gathers the sizes to redo and the
 * keys of the sheets still marked, the second takes marks off by size. `up_to_date` runs parallel
 * to `sheetJobs`, and a marked sheet is taken to have its entry in the record.
 */
#include "cli/data_groups.h"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "base/fnv_hash.h"
#include "codec/sheet_read.h"

namespace {

using PixelSize = std::pair<int32_t, int32_t>;

}  // namespace

std::string GroupFingerprint(std::vector<std::string> keys) {
  std::sort(keys.begin(), keys.end());
  std::string text;
  // The length before each key keeps joined keys apart: "a", "bc" gives "1:a2:bc", but "ab", "c"
  // gives "2:ab1:c".
  for (const std::string& key : keys) text += std::to_string(key.size()) + ':' + key;
  return FnvHashText(text);
}

void KeepGroupsWhole(const UpdateRecord& record, const RunOptions& options, std::vector<bool>* up_to_date) {
  std::set<PixelSize> changed;
  std::map<PixelSize, std::vector<std::string>> kept;
  for (size_t i = 0; i < up_to_date->size(); ++i) {
    const SheetJob& job = options.sheetJobs[i];
    const std::string key = RecordKey(options.outputDir, job.output);
    if ((*up_to_date)[i]) {
      const RecordEntry& entry = record.at(key);
      kept[{entry.width, entry.height}].push_back(key);
      continue;
    }
    struct stat info;
    if (stat(job.input.c_str(), &info) != 0) continue;  // no frames of it in the run
    if (!S_ISREG(info.st_mode)) {
      std::fill(up_to_date->begin(), up_to_date->end(), false);
      return;
    }
    SheetRead read;
    if (!read.Start(job.input, true)) changed.insert({read.width(), read.height()});
  }
  // A sheet gone from the run is missing among these keys, so the others of its recorded group no
  // longer match.
  std::map<PixelSize, std::string> fingerprints;
  for (const auto& [size, keys] : kept) fingerprints[size] = GroupFingerprint(keys);
  for (size_t i = 0; i < up_to_date->size(); ++i) {
    if (!(*up_to_date)[i]) continue;
    const RecordEntry& entry = record.at(RecordKey(options.outputDir, options.sheetJobs[i].output));
    const PixelSize size{entry.width, entry.height};
    if (changed.count(size) || entry.group != fingerprints[size]) (*up_to_date)[i] = false;
  }
}
