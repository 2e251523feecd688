/*
 * Writes JSON string and unsigned-integer text straight into the caller's buffer.
 */
#include "json_text.hpp"

#include <charconv>

namespace pq_bacnet::json_text {

void append_string(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  // Characters that need no escape are not copied one by one; each run is appended in one piece
  // when an escaped character or the end is reached.
  std::size_t plain = 0;  // start of the run not yet written
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // Bytes 0x80 and up pass unchanged because the cast makes them unsigned.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0x0F];
    }
  }
  out.append(text, plain);
  out += '"';
}

void append_unsigned(std::string& out, std::uint64_t v) {
  // 20 digits hold the largest 64-bit value, so to_chars cannot run out of room and its error is
  // not checked.
  char digits[20];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, v);
  out.append(digits, end);
}

}  // namespace pq_bacnet::json_text
