// How much memory a run may use, and keeping the sheets in flight within it.
#ifndef TESSAROW_MEMORY_BUDGET_H
#define TESSAROW_MEMORY_BUDGET_H

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

constexpr uint64_t kMiB = uint64_t(1) << 20;

// What a sheet of `width` x `height` pixels read from `file_bytes` bytes costs while it is
// in flight: its decoded pixels, the canvas it is drawn into, the encoder's filtered copy
// of that (with --compact, its trial copies too), and the file's bytes. The decoder's own
// buffer is gone before the canvas is made, and the sheet before the encoder starts, so
// this is its peak with room to spare.
uint64_t SheetCost(int width, int height, uint64_t file_bytes);

// The most memory this process can have, once it runs `threads` more threads: the smallest
// of the physical memory, the limit of its control group and what `ulimit -v` leaves of
// its address space.
uint64_t AvailableMemory(unsigned threads);

// The budget when none is given: half of AvailableMemory(), so that the sheets in flight
// never crowd out the rest of the machine.
uint64_t DefaultBudget(unsigned threads);

// At most `jobs`, and fewer where `ulimit -v` is so tight that the stacks of that many
// workers would take more than half of the address space left: a sheet is better done by
// fewer workers than refused for memory that only idle stacks hold.
unsigned JobsForAddressSpace(unsigned jobs);

// Under `ulimit -v`, makes every thread allocate from one heap: each further heap takes a
// large piece of the address space before it holds anything.
void ShareOneHeapWhenAddressSpaceIsLimited();

// A size such as "2G", "512M", "64k" or "1000000" (bytes; K, M, G and T count in powers of
// 1024, upper or lower case, with or without a B or iB after them); nullopt when it is not
// one, or is 0.
std::optional<uint64_t> ReadMemorySize(const std::string& text);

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
