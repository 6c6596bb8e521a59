#include "cli/update_check.h"

#include <sys/stat.h>

#include <iostream>
#include <map>

#include "base/fnv_hash.h"
#include "cli/data_groups.h"
#include "cli/help_text.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "sheet/frame_data.h"

namespace {

// The regular file `path` leads to, as it is now.
std::optional<FileIdentity> RegularFile(const std::string& path) {
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return IdentityOf(info);
}

bool IsNow(const std::string& path, const FileIdentity& recorded) {
  const std::optional<FileIdentity> now = RegularFile(path);
  return now && *now == recorded;
}

}  // namespace

std::string OutputRecipe(const RunOptions& options) {
  std::string recipe = VersionText();
  const SheetGeometry& geometry = options.geometry;
  for (const int32_t offset : geometry.rowOffsets) recipe += std::to_string(offset) + ',';
  recipe +=
      std::to_string(geometry.frameWidth) + 'x' + std::to_string(geometry.frameHeight) + ' ' + options.outputOrder;
  recipe += geometry.axis == BlockAxis::kColumns ? " columns" : " rows";
  for (const bool flag : {options.copyAlpha, options.keepTail, options.compactOutput, options.frameData})
    recipe += flag ? " 1" : " 0";
  for (const std::string& name : options.blockNames) recipe += ' ' + std::to_string(name.size()) + ':' + name;
  for (const int32_t count : options.blockFrameCounts) recipe += ' ' + std::to_string(count);
  recipe += ' ' + std::to_string(options.frameMs) + ' ' + std::to_string(options.sheetSize.x) + 'x' +
            std::to_string(options.sheetSize.y);
  recipe += " blocks";
  for (const BlockPick& pick : options.layout.blocks)
    recipe += ' ' + std::to_string(int(pick.kind)) + ':' + std::to_string(pick.number);
  recipe += " frames";
  for (const int32_t frame : options.layout.frames) recipe += ' ' + std::to_string(frame);
  recipe += " mirror";
  for (const int8_t from : options.layout.mirrorOf) recipe += ' ' + std::to_string(from);
  return FnvHashText(recipe);
}

bool UpToDate(const UpdateRecord& record, const std::string& recipe, const RunOptions& options,
              const std::string& sheet_file, const std::string& output) {
  auto found = record.find(RecordKey(options.outputDir, output));
  if (found == record.end()) return false;
  const RecordEntry& entry = found->second;
  // The input is known by its file, whatever name it is given by.
  if (entry.recipe != recipe) return false;
  if (!IsNow(sheet_file, entry.inputFile) || !IsNow(output, entry.outputFile)) return false;
  if (!options.frameData) return true;
  return entry.dataFile && IsNow(FrameDataPath(output), *entry.dataFile);
}

bool OutputsClearOfRecord(const RunOptions& options) {
  bool clear = true;
  for (const SheetJob& job : options.sheetJobs) {
    if (RecordKey(options.outputDir, job.output) != kRecordName) continue;
    std::cerr << "tessarow: " << QuotedName(job.input) << " would be written to " << QuotedName(job.output)
              << ", where --update keeps its record" << std::endl;
    clear = false;
  }
  return clear;
}

size_t LeaveOutUpToDate(const UpdateRecord& record, const std::string& recipe, RunOptions* options) {
  std::vector<SheetJob>& jobs = options->sheetJobs;
  std::vector<bool> upToDate(jobs.size());
  for (size_t i = 0; i < jobs.size(); ++i)
    upToDate[i] = UpToDate(record, recipe, *options, jobs[i].input, jobs[i].output);
  if (options->frameData) KeepGroupsWhole(record, *options, &upToDate);
  size_t kept = 0;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (upToDate[i]) continue;
    if (kept != i) jobs[kept] = std::move(jobs[i]);
    ++kept;
  }
  const size_t left = jobs.size() - kept;
  jobs.resize(kept);
  return left;
}

std::string UpToDateLine(size_t up_to_date, size_t count, const std::string& output_dir) {
  return "tessarow: " + std::to_string(up_to_date) + " of " + std::to_string(count) +
         (count == 1 ? " sheet" : " sheets") + " up to date in " + QuotedName(output_dir) + ", not read";
}

struct timespec FileClockNow() {
  struct timespec now = {};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

std::optional<Failure> RecordWritten(const RunOptions& options, const std::string& recipe,
                                     const std::vector<WrittenSheet>& written, const struct timespec& started) {
  // Under -o no two sheets share an output.
  std::map<std::string, size_t> sheetOf;
  for (size_t i = 0; i < options.sheetJobs.size(); ++i) sheetOf[options.sheetJobs[i].output] = i;
  // With --data, each data file is of every output of its size written with it.
  std::map<std::pair<int32_t, int32_t>, std::vector<std::string>> sameSize;
  if (options.frameData)
    for (const WrittenSheet& sheet : written)
      sameSize[{sheet.width, sheet.height}].push_back(RecordKey(options.outputDir, sheet.path));
  std::map<std::pair<int32_t, int32_t>, std::string> groups;
  for (const auto& [size, keys] : sameSize) groups[size] = GroupFingerprint(keys);
  return ChangeRecord(options.outputDir, [&](UpdateRecord& record) {
    // Outputs deleted since are forgotten, so that the record keeps to what the folder holds.
    std::erase_if(record, [&](const auto& entry) { return !RegularFile(JoinPath(options.outputDir, entry.first)); });
    for (const WrittenSheet& sheet : written) {
      auto at = sheetOf.find(sheet.path);
      if (at == sheetOf.end() || !sheet.input || (options.frameData && !sheet.data)) continue;
      // Checked under the record's lock: a run that replaced the file since records it
      // itself, before or after this one.
      if (!IsNow(sheet.path, sheet.identity)) continue;
      if (sheet.data && !IsNow(FrameDataPath(sheet.path), *sheet.data)) continue;
      // An input stamped in the run's own clock tick may have been written again after it
      // was read, and look the same: it is left for the next run to read again.
      const struct timespec& modified = sheet.input->modified;
      if (modified.tv_sec > started.tv_sec ||
          (modified.tv_sec == started.tv_sec && modified.tv_nsec >= started.tv_nsec)) {
        record.erase(RecordKey(options.outputDir, sheet.path));
        continue;
      }
      record.insert_or_assign(RecordKey(options.outputDir, sheet.path),
                              RecordEntry{options.sheetJobs[at->second].input, *sheet.input, sheet.identity,
                                          options.frameData ? sheet.data : std::nullopt, recipe, sheet.width,
                                          sheet.height, groups[{sheet.width, sheet.height}]});
    }
  });
}
