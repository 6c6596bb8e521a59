// How much memory this process may use: physical memory, its control group's limit and
// `ulimit -v`, looked up from the system.
#ifndef TESSAROW_MEMORY_LIMITS_H
#define TESSAROW_MEMORY_LIMITS_H

#include <cstdint>

constexpr uint64_t kMiB = uint64_t(1) << 20;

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

// Makes the memory of finished sheets serve the next ones instead of going back to the
// system, which would hand out fresh pages again (a fault for each) and, taking them back,
// stop every core to forget them. Every thread allocates from one heap, so that a block
// one worker frees serves any other (a heap per thread keeps its own; each also takes a
// large piece of the address space under `ulimit -v`). Blocks of more than `block_bytes`
// get a mapping of their own that goes back when freed, so that a tight budget is not
// exceeded by freed blocks the heap holds; at most `keep_bytes` are kept free at its end.
void KeepFreedMemoryForReuse(uint64_t block_bytes, uint64_t keep_bytes);

#endif  // TESSAROW_MEMORY_LIMITS_H
