// The texts of application-tagged values that the COV and schedule walks show: "Null", "true",
// "7", "-3", "21.5000" (a Real with four decimals, a Double with six), a character string's text
// (a character set other than UTF-8 stays part of it), a Date's octets in hexadecimal. Where the
// two differ, a row of rules says how.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <bacnet/error.hpp>

namespace pq_bacnet::walk {

struct ValueTextRules {
  bool any_boolean_length = false;  // a Boolean's length field above 1 is "true" too (else it has no text)
  bool object_ids = false;          // an Object Identifier is "object_{type}:{instance}" (else it has no text)
};
inline constexpr ValueTextRules kCovValueTexts{true, false};
inline constexpr ValueTextRules kScheduleValueTexts{false, true};

// The text of the value with application tag `tag`, length field `lvt` and content `content`;
// none for a value without one (a reserved tag, a Real of other than four octets, ...), which
// the walks show as unknown_tag_text.
std::optional<std::string> application_value_text(std::uint8_t tag, std::uint8_t lvt, bacnet::ByteSpan content,
                                                  const ValueTextRules& rules);
// "unknown_tag_6".
std::string unknown_tag_text(std::uint8_t tag);

}  // namespace pq_bacnet::walk
