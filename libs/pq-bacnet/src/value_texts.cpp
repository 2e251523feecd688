/*
 * Turns one application-tagged value into the text the COV and schedule walks show. It switches on
 * the tag and checks the content length where the type fixes it. A ValueTextRules row settles the
 * two tags on which the walks differ: Booleans with a length above 1, and object identifiers. A
 * value that cannot be shown yields nullopt.
 */
#include "value_texts.hpp"

#include <bacnet/object_id.hpp>
#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "number_text.hpp"
#include "tag_walk.hpp"

namespace pq_bacnet::walk {

std::optional<std::string> application_value_text(std::uint8_t tag, std::uint8_t lvt, bacnet::ByteSpan c,
                                                  const ValueTextRules& rules) {
  namespace app_tag = bacnet::app_tag;
  switch (tag) {
    case app_tag::null:
      return "Null";
    case app_tag::boolean:
      // A Boolean's value sits in its length field and has no content: 0 gives "false" and 1 gives
      // "true". Any other length is "true" only under any_boolean_length, the COV rules.
      if (lvt == 0) return "false";
      if (lvt == 1 || rules.any_boolean_length) return "true";
      return std::nullopt;
    case app_tag::unsigned_int:
    case app_tag::enumerated:
      return std::to_string(leading_unsigned(c));
    case app_tag::signed_int:
      return std::to_string(leading_signed(c));
    case app_tag::real:
      // A Real shorter or longer than four octets has no text, so the decoder only ever sees
      // exactly four.
      if (c.size() != 4) return std::nullopt;
      return text::fixed(static_cast<double>(*bacnet::decode_real(c)), 4);
    case app_tag::double_real:
      if (c.size() != 8) return std::nullopt;
      return text::fixed(*bacnet::decode_double(c), 6);
    case app_tag::character_string:
      if (c.empty()) return std::nullopt;
      // The first content octet names the character set. It is dropped only for UTF-8 and only
      // when text follows it, so a UTF-8 string holding just that octet keeps it.
      return bacnet::sanitize_utf8(c[0] == bacnet::charset::utf8 && c.size() > 1 ? c.subspan(1) : c);
    case app_tag::date:
      return text::hex_upper(c);
    case app_tag::object_id: {
      if (!rules.object_ids || c.size() != 4) return std::nullopt;
      // The four octets are read as one unsigned value and split into type and instance. For
      // example, type 8 and instance 1 give "object_8:1".
      const auto id = bacnet::unpack_object_id(leading_unsigned(c));
      return "object_" + std::to_string(id.type) + ":" + std::to_string(id.instance);
    }
    default:
      return std::nullopt;
  }
}

std::string unknown_tag_text(std::uint8_t tag) { return "unknown_tag_" + std::to_string(tag); }

}  // namespace pq_bacnet::walk
