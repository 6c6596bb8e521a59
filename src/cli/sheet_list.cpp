#include "cli/sheet_list.h"

#include <fnmatch.h>
#include <sys/stat.h>

#include <iostream>
#include <map>

#include "files/folder_walk.h"
#include "files/output_name.h"
#include "files/quoted_name.h"
#include "sheet/run_config.h"

namespace {

bool IsFolder(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether --exclude leaves `relative`, a path below a walked folder, out: the path or one
// of the folders it lies in matches one of the patterns.
bool Excluded(const std::string& relative, const std::vector<std::string>& patterns) {
  for (size_t end = relative.find('/');; end = relative.find('/', end + 1)) {
    const std::string part = relative.substr(0, end);
    for (const std::string& pattern : patterns)
      if (fnmatch(pattern.c_str(), part.c_str(), 0) == 0) return true;
    if (end == std::string::npos) return false;
  }
}

// A listed name as --exclude's patterns see it: as a walk of "." would have found it.
std::string ListedPath(const std::string& name) {
  size_t start = 0;
  while (name.compare(start, 2, "./") == 0)
    for (start += 2; start < name.size() && name[start] == '/';) ++start;
  return name.substr(start);
}

void Fail(const std::string& message, bool* all_found) {
  std::cerr << "tessarow: " << message << std::endl;
  *all_found = false;
}

}  // namespace

bool ListSheets(const std::vector<std::string>& file_arguments, const std::vector<std::string>& listed,
                RunOptions* options) {
  bool allFound = true;
  std::vector<SheetJob>& jobs = options->sheetJobs;
  const std::string& outputDir = options->outputDir;
  jobs.clear();
  for (size_t k = 0; k < file_arguments.size() + listed.size(); ++k) {
    const bool fromList = k >= file_arguments.size();
    const std::string& argument = fromList ? listed[k - file_arguments.size()] : file_arguments[k];
    // A list stands for a walk: its files are taken as a walk takes what it finds.
    if (fromList && !IsFolder(argument)) {
      if (!Excluded(ListedPath(argument), options->excluded))
        jobs.push_back({argument, OutputPath(outputDir, argument), true});
      continue;
    }
    if (!options->recursive && IsFolder(argument)) {
      Fail(QuotedName(argument) + " is a folder; use -r to reorder the sheets in it", &allFound);
      continue;
    }
    if (!options->recursive || !IsFolder(argument)) {
      jobs.push_back({argument, OutputPath(outputDir, argument), false});
      continue;
    }
    std::vector<std::string> found;
    const std::vector<Failure> unread = FindImageFiles(argument, &found);
    std::erase_if(found, [&](const std::string& relative) { return Excluded(relative, options->excluded); });
    for (const Failure& failure : unread) Fail(failure.reason, &allFound);
    if (found.empty() && unread.empty()) Fail("no image files in folder " + QuotedName(argument), &allFound);
    for (const std::string& relative : found) {
      jobs.push_back({JoinPath(argument, relative), FoundOutputPath(outputDir, argument, relative), true});
    }
  }
  return allFound;
}

bool OutputsDistinct(const std::vector<SheetJob>& jobs) {
  bool distinct = true;
  std::map<std::string, size_t> firstWriter;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].output.empty()) continue;  // refused on its own when it is written
    auto [at, added] = firstWriter.try_emplace(SameFileKey(jobs[i].output), i);
    if (added) continue;
    std::cerr << "tessarow: " << QuotedName(jobs[at->second].input) << " and " << QuotedName(jobs[i].input)
              << " would both be written to " << QuotedName(jobs[i].output) << std::endl;
    distinct = false;
  }
  return distinct;
}
