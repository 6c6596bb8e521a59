// The system's reason for a failure, worded like the rest of the tool's messages.
#ifndef TESSAROW_SYSTEM_REASON_H
#define TESSAROW_SYSTEM_REASON_H

#include <string>

// strerror(error_number) starting in lower case: "no such file or directory".
std::string SystemReason(int error_number);

#endif  // TESSAROW_SYSTEM_REASON_H
