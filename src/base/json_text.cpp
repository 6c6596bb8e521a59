#include "base/json_text.h"

#include <cstddef>

#include "base/utf8.h"

std::string JsonString(const std::string& text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string json = "\"";
  for (size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (c == '\n') {
      json += "\\n";
    } else if (c == '\t') {
      json += "\\t";
    } else if (byte < 0x20 || byte == 0x7f) {
      json += "\\u00";
      json += kHex[byte >> 4];
      json += kHex[byte & 15];
    } else if (byte < 0x80) {
      json += c;
    } else if (const size_t length = Utf8SequenceLength(text, at)) {
      json.append(text, at, length);
      at += length - 1;
    } else {
      // JSON text is UTF-8, and a byte of another encoding has no escape: it becomes U+FFFD,
      // as a reader decoding the file would make it.
      json += "\\ufffd";
    }
  }
  return json + '"';
}
