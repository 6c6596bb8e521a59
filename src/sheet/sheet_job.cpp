/*
 * Splits a job list into plain name lists: entry k of either result belongs to jobs[k], duplicates
 * and empty names included.
 */
#include "sheet/sheet_job.h"

std::vector<std::string> InputsOf(const std::vector<SheetJob>& jobs) {
  std::vector<std::string> inputs;
  for (const SheetJob& job : jobs) inputs.push_back(job.input);
  return inputs;
}

std::vector<std::string> OutputsOf(const std::vector<SheetJob>& jobs) {
  std::vector<std::string> outputs;
  for (const SheetJob& job : jobs) outputs.push_back(job.output);
  return outputs;
}
