#include "value_texts.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <string_view>

#include <bacnet/object_id.hpp>
#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "number_text.hpp"
#include "short_text.hpp"
#include "tag_walk.hpp"

namespace pq_bacnet::walk {

bool append_application_value_text(std::string& out, std::uint8_t tag, std::uint8_t lvt, bacnet::ByteSpan c,
                                   const ValueTextRules& rules) {
  namespace app_tag = bacnet::app_tag;
  switch (tag) {
    case app_tag::null:
      out += "Null";
      return true;
    case app_tag::boolean:
      if (lvt == 0) {
        out += "false";
        return true;
      }
      if (lvt == 1 || rules.any_boolean_length) {
        out += "true";
        return true;
      }
      return false;
    case app_tag::unsigned_int:
    case app_tag::enumerated:
      out += std::to_string(leading_unsigned(c));
      return true;
    case app_tag::signed_int:
      out += std::to_string(leading_signed(c));
      return true;
    case app_tag::real:
      if (c.size() != 4) return false;
      text::append_fixed(out, static_cast<double>(std::bit_cast<float>(leading_unsigned(c))), 4);
      return true;
    case app_tag::double_real: {
      if (c.size() != 8) return false;
      const std::uint64_t bits = (std::uint64_t{leading_unsigned(c)} << 32) | leading_unsigned(c.subspan(4));
      text::append_fixed(out, std::bit_cast<double>(bits), 6);
      return true;
    }
    case app_tag::character_string:
      if (c.empty()) return false;
      out += bacnet::sanitize_utf8(c[0] == bacnet::charset::utf8 && c.size() > 1 ? c.subspan(1) : c);
      return true;
    case app_tag::date:
      out += text::hex_upper(c);
      return true;
    case app_tag::object_id: {
      if (!rules.object_ids || c.size() != 4) return false;
      const std::uint32_t raw = leading_unsigned(c);
      out += "object_" + std::to_string(raw >> 22) + ":" + std::to_string(raw & bacnet::kMaxInstance);
      return true;
    }
    default:
      return false;
  }
}

std::optional<std::string> application_value_text(std::uint8_t tag, std::uint8_t lvt, bacnet::ByteSpan content,
                                                  const ValueTextRules& rules) {
  std::string out;
  if (!append_application_value_text(out, tag, lvt, content, rules)) return std::nullopt;
  return out;
}

namespace {
constexpr std::string_view kUnknownTag = "unknown_tag_";

// "unknown_tag_0" to "unknown_tag_15", the numbers of the one-octet form, padded for one block.
constexpr auto kShortUnknownTags = [] {
  std::array<std::array<char, text::kShortText + 1>, 16> texts{};
  for (std::size_t tag = 0; tag < texts.size(); ++tag) {
    auto* p = std::copy(kUnknownTag.begin(), kUnknownTag.end(), texts[tag].begin());
    if (tag >= 10) *p++ = '1';
    *p = static_cast<char>('0' + tag % 10);
  }
  return texts;
}();
}  // namespace

void append_unknown_tag_text(std::string& out, std::uint8_t tag) {
  const std::size_t digits = tag >= 100 ? 3 : tag >= 10 ? 2 : 1;
  if (out.empty() && tag < kShortUnknownTags.size()) {  // a notification's Status_Flags take this path
    text::assign_padded(out, kShortUnknownTags[tag].data(), kUnknownTag.size() + digits);
    return;
  }
  text::append_in_place(out, kUnknownTag.size() + digits, [&](char* at) {
    std::memcpy(at, kUnknownTag.data(), kUnknownTag.size());
    char* p = at + kUnknownTag.size() + digits;
    for (unsigned rest = tag; p != at + kUnknownTag.size(); rest /= 10) *--p = static_cast<char>('0' + rest % 10);
  });
}

std::string unknown_tag_text(std::uint8_t tag) {
  std::string out;
  append_unknown_tag_text(out, tag);
  return out;
}

}  // namespace pq_bacnet::walk
