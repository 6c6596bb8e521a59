// Running independent jobs on several threads.
#ifndef TESSAROW_PARALLEL_H
#define TESSAROW_PARALLEL_H

#include <cstddef>
#include <functional>

// Calls job(i) once for every i in [0, count), on up to `workers` threads (the calling one
// among them), and returns when all calls have returned. Jobs are started in index order.
void ForEachIndex(size_t count, unsigned workers, const std::function<void(size_t)>& job);

#endif  // TESSAROW_PARALLEL_H
