#include "files/write_plan.h"

#include <sys/stat.h>

#include <map>
#include <utility>

#include "files/file_identity.h"
#include "files/link_walk.h"
#include "files/output_name.h"

namespace {

// One name per file: its device and inode where it exists, else where it would be made.
std::string FileKey(const std::optional<FileIdentity>& file, const std::string& path) {
  if (file) return "file " + FileText(*file);
  return "name " + SameFileKey(path);
}

std::string InputKey(const std::string& path) { return FileKey(IdentityOfPath(path), path); }

// The same for the file an output replaces, whose links are followed as the write follows
// them: a link that is not followed is itself the file replaced. `*exists`: there is one.
std::string OutputFileKey(const std::string& path, bool* exists) {
  std::string target = path;
  static_cast<void>(FollowLinks(path, &target));  // a refused link is the file itself
  struct stat info;
  *exists = lstat(target.c_str(), &info) == 0;
  return FileKey(*exists ? std::optional(IdentityOf(info)) : std::nullopt, path);
}

}  // namespace

WritePlan PlanWrites(const std::vector<std::string>& inputs, const std::vector<std::string>& outputs,
                     const std::vector<std::string>& data_paths) {
  const size_t count = inputs.size();
  WritePlan plan;
  plan.earlierSameOutput.resize(count);
  plan.readFirst.assign(count, false);
  plan.inputFile.resize(count);
  plan.outputFile.resize(count);
  plan.outputKey.resize(count);
  plan.replacesStranger.assign(count, false);

  std::map<std::string, size_t> fileNumbers;
  std::vector<std::string> inputFiles(count), outputFiles(count);
  std::vector<bool> outputExists(count, false);
  for (size_t i = 0; i < count; ++i) {
    inputFiles[i] = InputKey(inputs[i]);
    plan.inputFile[i] = fileNumbers.try_emplace(inputFiles[i], fileNumbers.size()).first->second;
    bool exists = false;
    if (!outputs[i].empty()) outputFiles[i] = OutputFileKey(outputs[i], &exists);
    outputExists[i] = exists;
  }
  std::map<std::string, size_t> writtenBefore;  // file -> first sheet writing it
  std::map<std::string, size_t> lastWriter;
  for (size_t i = 0; i < count; ++i) {
    if (outputs[i].empty()) continue;
    auto input = fileNumbers.find(outputFiles[i]);
    if (input != fileNumbers.end()) plan.outputFile[i] = input->second;
    const bool firstToWrite = writtenBefore.try_emplace(outputFiles[i], i).second;
    plan.outputKey[i] = SameFileKey(outputs[i]);
    auto [at, added] = lastWriter.try_emplace(plan.outputKey[i], i);
    if (!added) plan.earlierSameOutput[i] = std::exchange(at->second, i);
    plan.replacesStranger[i] = firstToWrite && outputExists[i] && !plan.outputFile[i];
  }
  for (size_t j = 0; j < count; ++j) {
    auto first = writtenBefore.find(inputFiles[j]);
    plan.readFirst[j] = first != writtenBefore.end() && first->second < j;
  }
  if (data_paths.empty()) return plan;
  // Sheets' files first, so that a data file never replaces a sheet, whichever is written
  // first; of two sheets with one data file, the first keeps it.
  plan.dataClash.resize(count);
  std::map<std::string, DataClash> taken;
  for (size_t i = 0; i < count; ++i) taken.try_emplace(inputFiles[i], DataClash{DataClash::Kind::kInput, i});
  for (size_t i = 0; i < count; ++i)
    if (!outputs[i].empty()) taken.try_emplace(outputFiles[i], DataClash{DataClash::Kind::kOutput, i});
  for (size_t i = 0; i < count; ++i) {
    if (outputs[i].empty()) continue;
    bool exists = false;
    auto [at, added] = taken.try_emplace(OutputFileKey(data_paths[i], &exists), DataClash{DataClash::Kind::kData, i});
    if (!added) plan.dataClash[i] = at->second;
  }
  return plan;
}

size_t ReaderOfOutput(const WritePlan& plan, size_t i) {
  size_t reader = 0;
  while (plan.inputFile[reader] != *plan.outputFile[i]) ++reader;
  return reader;
}
