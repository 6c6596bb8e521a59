#include "system/memory_budget.h"

#include <algorithm>

uint64_t SheetCost(int width, int height, uint64_t file_bytes, bool compact) {
  const uint64_t pixels = uint64_t(std::max(width, 0)) * uint64_t(std::max(height, 0));
  // The decoder's filtered rows have a filter byte in front of every row. The compact
  // writer tries three filterings of a large image at once, each in a copy of its own.
  const uint64_t copies = compact ? 6 : 2;
  return copies * pixels * 4 + uint64_t(std::max(height, 0)) + file_bytes;
}

std::string MiBText(uint64_t bytes) { return std::to_string((bytes + kMiB - 1) / kMiB) + " MiB"; }

bool MemoryBudget::TryTake(uint64_t cost) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (inFlight_ > 0 && inFlight_ + cost > budget_) return false;
  inFlight_ += cost;
  return true;
}

void MemoryBudget::Give(uint64_t cost) {
  std::lock_guard<std::mutex> lock(mutex_);
  inFlight_ -= std::min(cost, inFlight_);
}
