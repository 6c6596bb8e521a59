// The inputs a run must take before anything is written: those that an earlier sheet's
// output replaces.
#ifndef TESSAROW_EARLY_READS_H
#define TESSAROW_EARLY_READS_H

#include <optional>
#include <vector>

#include "base/failure.h"
#include "codec/sheet_read.h"
#include "sheet/sheet_job.h"

// A sheet's file taken before anything is written. It is held open, which costs no memory
// and keeps what it reads as it was however its name is replaced, or read whole (`whole`)
// where the process has no descriptor to spare for it.
struct EarlyRead {
  SheetRead read;
  bool whole = false;
  std::optional<Failure> failure;
};

// Takes the file of every job i with read_first[i], on `workers` threads; the others get
// none.
std::vector<std::optional<EarlyRead>> TakeEarlyInputs(const std::vector<SheetJob>& jobs,
                                                      const std::vector<bool>& read_first, unsigned workers);

#endif  // TESSAROW_EARLY_READS_H
