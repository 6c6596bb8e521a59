/*
 * Builds each Failure from a fixed wording or a system error number; only ChangedSinceRead()
 * passes a kind, which sets it apart without comparing texts.
 */
#include "files/file_failures.h"

#include "files/system_reason.h"

Failure SystemFailure(int error_number) { return Failure(SystemReason(error_number)); }

Failure NotRegularFile() { return Failure("not a regular file"); }

Failure ChangedSinceRead() { return Failure("changed since it was read", Failure::Kind::kChangedSinceRead); }

Failure LinkInOutputFolder(const std::string& what) {
  return Failure(what + " is a symbolic link, which is not followed inside the output folder");
}
