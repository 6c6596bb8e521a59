// Fitting the tool's messages to a terminal: lines of at most 80 columns, numbers grouped
// by thousands.
#ifndef TESSAROW_TEXT_FIT_H
#define TESSAROW_TEXT_FIT_H

#include <cstddef>
#include <cstdint>
#include <string>

constexpr size_t kColumns = 80;
// How the later lines of a fitted text are indented.
constexpr const char* kIndent = "  ";

// `text` broken at spaces into lines of at most kColumns, the later ones indented.
std::string FitColumns(const std::string& text);

// `line` and `hint` on one line where they fit, else the hint on an indented line of its own.
std::string WithHint(const std::string& line, const std::string& hint);

// 2104512 as "2,104,512".
std::string Grouped(uint64_t number);

// "1 sheet", "2,000 sheets".
std::string Plural(uint64_t count, const std::string& one, const std::string& many);

#endif  // TESSAROW_TEXT_FIT_H
