/*
 * Messages are filled greedily, word by word, up to a width measured once per process, so a later
 * resize of the terminal goes unnoticed. Lengths are counted in bytes, not in displayed
 * characters.
 */
#include "base/text_fit.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

size_t MessageColumns() {
  static const size_t columns = [] {
    if (!isatty(STDERR_FILENO)) return size_t(0);
    winsize size{};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return kColumns;
    return std::max<size_t>(size.ws_col, 40);
  }();
  return columns;
}

std::string FitColumns(const std::string& text, size_t columns) {
  if (columns == 0) return text;
  std::string fitted, line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // The 1 is the space before the word. A word wider than a whole line is not cut: it overruns
    // the line it starts.
    if (!line.empty() && line.size() + 1 + word.size() > columns) {
      fitted += line + "\n";
      line = kIndent;
    } else if (!line.empty() && line != kIndent) {
      line += ' ';
    }
    line += word;
  }
  return fitted + line;
}

std::string WithHint(const std::string& line, const std::string& hint, size_t columns) {
  // Only the line is broken here; a long hint stays whole.
  if (columns == 0 || line.size() + 1 + hint.size() <= columns) return line + " " + hint;
  return FitColumns(line, columns) + "\n" + kIndent + hint;
}

std::string Grouped(uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: 2104512 gets them before i = 1 (six
    // left) and i = 4 (three left).
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

std::string Plural(uint64_t count, const std::string& one, const std::string& many) {
  return Grouped(count) + " " + (count == 1 ? one : many);
}
