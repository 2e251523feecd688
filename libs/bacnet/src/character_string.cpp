// Character sets of CharacterString content, all turned into valid UTF-8.
#include "bacnet/values.hpp"

namespace bacnet {
namespace {

// U+FFFD stands in for anything that cannot be a character, so every decoder below produces valid
// UTF-8.
constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point as 1 to 4 bytes. Values above U+10FFFF and lone surrogates are replaced
// first, because UTF-8 may not carry them. Example: U+00E9 is below 0x800, so it becomes 0xC3
// 0xA9.
void append_utf8(std::string& out, char32_t c) {
  if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = kReplacement;
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

std::string decode_ucs2(ByteSpan b) {
  std::string out;
  std::size_t i = 0;
  for (; i + 1 < b.size(); i += 2) {
    char32_t unit = static_cast<char32_t>((b[i] << 8) | b[i + 1]);
    // Surrogate pairs are not part of UCS-2, but devices that really send UTF-16 are read
    // the way they mean it.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < b.size()) {
      char32_t low = static_cast<char32_t>((b[i + 2] << 8) | b[i + 3]);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // Example: 0xD83D 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        // This skips the low unit; the loop step then moves past the high one.
        i += 2;
        continue;
      }
    }
    append_utf8(out, unit);
  }
  if (i < b.size()) append_utf8(out, kReplacement);
  return out;
}

// Reads big-endian 32-bit units; append_utf8 replaces values above 0x10FFFF. One to three leftover
// bytes add a single replacement.
std::string decode_ucs4(ByteSpan b) {
  std::string out;
  std::size_t i = 0;
  for (; i + 3 < b.size(); i += 4) {
    append_utf8(out, (static_cast<char32_t>(b[i]) << 24) | (static_cast<char32_t>(b[i + 1]) << 16) |
                         (static_cast<char32_t>(b[i + 2]) << 8) | b[i + 3]);
  }
  if (i < b.size()) append_utf8(out, kReplacement);
  return out;
}

}  // namespace

// Copies valid UTF-8 and replaces invalid sequences. Bytes 0x80–0xC1 and 0xF5–0xFF cannot start a
// sequence, so they take the else branch. That covers stray continuation bytes and the overlong
// leads C0 and C1.
std::string sanitize_utf8(ByteSpan b) {
  std::string out;
  out.reserve(b.size());
  std::size_t i = 0;
  while (i < b.size()) {
    std::uint8_t c = b[i];
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    std::size_t need = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      need = 1, cp = c & 0x1F, min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
      need = 2, cp = c & 0x0F, min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
      need = 3, cp = c & 0x07, min = 0x10000;
    } else {
      append_utf8(out, kReplacement);
      ++i;
      continue;
    }
    std::size_t j = 1;
    // Collects continuation bytes until `need` are read, a non-continuation byte appears, or the
    // input ends. On a complete sequence j ends at need + 1.
    for (; j <= need && i + j < b.size() && (b[i + j] & 0xC0) == 0x80; ++j) cp = (cp << 6) | (b[i + j] & 0x3F);
    // Rejects cut-short, overlong, out-of-range and surrogate sequences. Overlong: E0 80 80
    // decodes to 0, below min 0x800. Out of range: F4 90 80 80 is past 0x10FFFF. Surrogate: ED A0
    // 80 is 0xD800.
    if (j <= need || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
      // One replacement per maximal invalid prefix, as the Unicode recommendation has it.
      append_utf8(out, kReplacement);
      // A cut-short prefix is skipped whole. Example: E2 82 41 stops at j = 2 with need = 2, so
      // two bytes become one replacement and 0x41 is read next as ASCII. A complete but invalid
      // sequence advances only one byte, so its continuation bytes each become a replacement.
      i += (j > 1 && j <= need) ? j : 1;
      continue;
    }
    append_utf8(out, cp);
    i += need + 1;
  }
  return out;
}

// The first content byte names the character set. Empty content yields an empty string. An unknown
// set yields one replacement and drops the text.
std::string decode_character_string(ByteSpan content) {
  if (content.empty()) return {};
  ByteSpan text = content.subspan(1);
  switch (content[0]) {
    case charset::utf8:
      return sanitize_utf8(text);
    case charset::ucs2:
      return decode_ucs2(text);
    case charset::ucs4:
      return decode_ucs4(text);
    case charset::iso8859_1: {
      std::string out;
      // Each ISO 8859-1 byte value is its own code point.
      for (std::uint8_t c : text) append_utf8(out, c);
      return out;
    }
    default: {
      std::string out;
      append_utf8(out, kReplacement);
      return out;
    }
  }
}

}  // namespace bacnet
