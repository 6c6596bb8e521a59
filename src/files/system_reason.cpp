/*
 * Takes strerror's text and lowers its first letter, leaving an empty text alone.
 */
#include "files/system_reason.h"

#include <cctype>
#include <cstring>

std::string SystemReason(int error_number) {
  std::string reason = std::strerror(error_number);
  if (!reason.empty()) reason[0] = char(std::tolower(static_cast<unsigned char>(reason[0])));
  return reason;
}
