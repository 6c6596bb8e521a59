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

// Under `ulimit -v`, makes every thread allocate from one heap: each further heap takes a
// large piece of the address space before it holds anything.
void ShareOneHeapWhenAddressSpaceIsLimited();


#endif  // TESSAROW_MEMORY_LIMITS_H
