// Fitting the tool's messages to a terminal: lines no wider than it, numbers grouped by
// thousands. In a pipe or a file every message stays one line, for grep and logs.
#ifndef TESSAROW_TEXT_FIT_H
#define TESSAROW_TEXT_FIT_H

#include <cstddef>
#include <cstdint>
#include <string>

// The width of a terminal that does not say its own.
constexpr size_t kColumns = 80;
// How the later lines of a fitted text are indented.
constexpr const char* kIndent = "  ";

// How wide messages may be: standard error's terminal width (kColumns when it does not say,
// at least 40), or 0 when standard error is no terminal and messages are not broken.
size_t MessageColumns();

// `text` broken at spaces into lines of at most `columns` (0: not broken), the later ones
// indented.
std::string FitColumns(const std::string& text, size_t columns = MessageColumns());

// `line` and `hint` on one line where they fit in `columns` (0: always), else the hint on an
// indented line of its own.
std::string WithHint(const std::string& line, const std::string& hint, size_t columns = MessageColumns());

// 2104512 as "2,104,512".
std::string Grouped(uint64_t number);

// "1 sheet", "2,000 sheets".
std::string Plural(uint64_t count, const std::string& one, const std::string& many);

#endif  // TESSAROW_TEXT_FIT_H
