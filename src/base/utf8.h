// Telling well-formed UTF-8 from bytes that only look like it.
#ifndef TESSAROW_UTF8_H
#define TESSAROW_UTF8_H

#include <cstddef>
#include <string>

// The length of the well-formed UTF-8 sequence of a character from U+0080 up starting at
// s[at], or 0: a byte that starts none (ASCII, overlong, a surrogate, past U+10FFFF, cut
// short). REQUIRES: at < s.size().
size_t Utf8SequenceLength(const std::string& s, size_t at);

#endif  // TESSAROW_UTF8_H
