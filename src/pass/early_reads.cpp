/*
 * Takes the files of the marked jobs in parallel: the first of them, as many as the descriptor
 * limit allows, are held open, and the rest are read whole at once.
 */
#include "pass/early_reads.h"

#include <cstddef>

#include "base/thread_pool.h"
#include "files/open_file_limit.h"

namespace {

EarlyRead ReadEarly(const SheetJob& job, bool hold_open) {
  EarlyRead early;
  early.whole = !hold_open;
  early.failure = early.read.Open(job.input, job.found);
  // Each step runs only when those before it succeeded, so the first failure is the one kept.
  if (!early.failure && early.whole) early.failure = early.read.ReadHeader();
  if (!early.failure && early.whole) early.failure = early.read.Finish();
  return early;
}

}  // namespace

std::vector<std::optional<EarlyRead>> TakeEarlyInputs(const std::vector<SheetJob>& jobs,
                                                      const std::vector<bool>& read_first, unsigned workers) {
  // Job indices, so that k counts early inputs alone: with jobs 2 and 5 marked, k = 1 fills
  // reads[5].
  std::vector<size_t> early;
  for (size_t i = 0; i < jobs.size(); ++i)
    if (read_first[i]) early.push_back(i);
  // Beside the descriptors the workers, their output folders and the window need.
  const size_t holdOpen = FilesThatMayStayOpen(early.size(), 64 + 8 * size_t(workers));
  std::vector<std::optional<EarlyRead>> reads(jobs.size());
  ForEachIndex(early.size(), workers, [&](size_t k) { reads[early[k]] = ReadEarly(jobs[early[k]], k < holdOpen); });
  return reads;
}
