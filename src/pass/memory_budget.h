// Keeping the sheets in flight within the memory a run may use.
#ifndef TESSAROW_MEMORY_BUDGET_H
#define TESSAROW_MEMORY_BUDGET_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "pass/memory_limits.h"

// What a sheet of `width` x `height` pixels read from `file_bytes` bytes costs while it is
// in flight: its decoded pixels, the canvas it is drawn into, the encoder's filtered copy
// of that (with `compact`, the trial copies of the compact writer too), and the file's
// bytes. The decoder's own buffer is gone before the canvas is made, and the sheet before
// the encoder starts, so this is its peak with room to spare.
uint64_t SheetCost(int width, int height, uint64_t file_bytes, bool compact);

// "512 MiB": a size in whole MiB, rounded up.
std::string MiBText(uint64_t bytes);

// Lets sheets start in command-line order, each once its cost fits beside the costs of the
// sheets in flight, or once nothing else is in flight when it needs more than the budget.
class MemoryBudget {
 public:
  explicit MemoryBudget(uint64_t budget) : budget_(budget) {}

  // Waits until every earlier sheet has had its turn and `cost` fits, then takes it. False
  // when Stop() was called first; nothing is taken then.
  bool Take(size_t sheet, uint64_t cost);
  // Sheet `sheet` needs nothing: the next one may have its turn once the earlier ones had.
  void Pass(size_t sheet);
  // A sheet in flight is done with `cost`.
  void Give(uint64_t cost);
  // Wakes every waiting Take() to give up.
  void Stop();

  uint64_t budget() const { return budget_; }

 private:
  const uint64_t budget_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t turn_ = 0;
  uint64_t inFlight_ = 0;
  bool stopped_ = false;
};

#endif  // TESSAROW_MEMORY_BUDGET_H
