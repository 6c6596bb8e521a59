// The reasons the files layer gives when a file cannot be read, written or replaced, each
// worded here once.
#ifndef TESSAROW_FILE_FAILURES_H
#define TESSAROW_FILE_FAILURES_H

#include <string>

#include "base/failure.h"

// The system's reason for `error_number` (SystemReason).
Failure SystemFailure(int error_number);

// A pipe, a device or a socket where a plain file was wanted.
Failure NotRegularFile();

// The file to replace is no longer the one expected (kChangedSinceRead).
Failure ChangedSinceRead();

// A symbolic link stands where the output folder holds a file or folder: `what` is "it" or
// the quoted name of the link.
Failure LinkInOutputFolder(const std::string& what);

#endif  // TESSAROW_FILE_FAILURES_H
