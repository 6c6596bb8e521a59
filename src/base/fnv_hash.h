// A short fingerprint of some bytes, to tell texts apart that are written by this program
// (not to guard against anyone who would make two collide).
#ifndef TESSAROW_FNV_HASH_H
#define TESSAROW_FNV_HASH_H

#include <cstdint>
#include <string>
#include <string_view>

// 64-bit FNV-1a.
uint64_t FnvHash(std::string_view bytes);

// The same, as 16 lower-case hex digits.
std::string FnvHashText(std::string_view bytes);

#endif  // TESSAROW_FNV_HASH_H
