// Writing JSON text by hand: the one piece that needs care is a string's escapes.
#ifndef TESSAROW_JSON_TEXT_H
#define TESSAROW_JSON_TEXT_H

#include <string>

// `text` as a JSON string, quotes included: '"' and '\' escaped, control characters as
// \n, \t or \u00XX; UTF-8 as it is, and each byte that is not as \ufffd, so that the text
// stays valid JSON.
std::string JsonString(const std::string& text);

#endif  // TESSAROW_JSON_TEXT_H
