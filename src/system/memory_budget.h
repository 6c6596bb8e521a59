// Keeping the sheets in flight within the memory a run may use.
#ifndef TESSAROW_MEMORY_BUDGET_H
#define TESSAROW_MEMORY_BUDGET_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "system/memory_limits.h"

// What a sheet of `width` x `height` pixels read from `file_bytes` bytes costs while it is
// in flight: two copies of its pixels (the decoder's filtered rows and its pixels, then the
// sheet and the canvas it is drawn into; with `compact`, the trial copies of the compact
// writer too), and the file's bytes. The sheet is gone before the encoder starts, which
// holds the canvas and the new file (counted as the size of the one read), and filters
// into a ring of a few MiB.
uint64_t SheetCost(int width, int height, uint64_t file_bytes, bool compact);

// "512 MiB": a size in whole MiB, rounded up.
std::string MiBText(uint64_t bytes);

// The cost of the sheets in flight, kept within the budget. The pass admits sheets one at
// a time in command-line order, so a sheet that does not fit yet holds back the later ones.
class MemoryBudget {
 public:
  explicit MemoryBudget(uint64_t budget) : budget_(budget) {}

  // Takes `cost` when it fits beside the costs in flight, or when nothing is in flight (a
  // sheet over the whole budget runs alone); false, taking nothing, otherwise.
  bool TryTake(uint64_t cost);
  // A sheet in flight is done with `cost`.
  void Give(uint64_t cost);

  uint64_t budget() const { return budget_; }

 private:
  const uint64_t budget_;
  std::mutex mutex_;
  uint64_t inFlight_ = 0;
};

#endif  // TESSAROW_MEMORY_BUDGET_H
