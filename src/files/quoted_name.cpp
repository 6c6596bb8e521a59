#include "files/quoted_name.h"

#include <cstddef>

#include "base/utf8.h"

namespace {

// The length of the valid UTF-8 sequence of a printable character starting at s[at], or 0:
// an ASCII control character, a C1 control character (U+0080 to U+009F) and every byte
// that does not start a well-formed sequence (overlong, a surrogate, past U+10FFFF, cut
// short) are escaped.
size_t PrintableLength(const std::string& s, size_t at) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(s[at + k]); };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7f) return 1;
  const size_t length = Utf8SequenceLength(s, at);
  if (length == 2 && lead == 0xc2 && byte(1) <= 0x9f) return 0;  // C1 controls
  return length;
}

void AppendEscaped(unsigned char c, std::string* out) {
  static constexpr char kNamed[] = "abtnvfr";  // \a (7) to \r (13)
  static constexpr char kHex[] = "0123456789abcdef";
  *out += '\\';
  if (c >= 7 && c <= 13) {
    *out += kNamed[c - 7];
    return;
  }
  *out += 'x';
  *out += kHex[c >> 4];
  *out += kHex[c & 15];
}

}  // namespace

std::string QuotedName(const std::string& name) {
  std::string quoted = "'";
  for (size_t at = 0; at < name.size();) {
    if (size_t length = PrintableLength(name, at)) {
      quoted.append(name, at, length);
      at += length;
    } else {
      AppendEscaped(static_cast<unsigned char>(name[at]), &quoted);
      ++at;
    }
  }
  return quoted + "'";
}
