/*
 * Folds each byte in by xor, then a multiplication that wraps modulo 2^64; the text form is
 * zero-padded.
 */
#include "base/fnv_hash.h"

#include <cstdio>

uint64_t FnvHash(std::string_view bytes) {
  uint64_t hash = 0xcbf29ce484222325u;
  for (const char c : bytes) {
    hash ^= uint8_t(c);
    hash *= 0x100000001b3u;
  }
  return hash;
}

std::string FnvHashText(std::string_view bytes) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(FnvHash(bytes)));
  return text;
}
