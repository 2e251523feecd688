/*
 * Turns values into JSON text on one line (indent -1), replacing invalid UTF-8 instead of
 * throwing; a JsonText answer passes through unchanged.
 */
#include "wv/json.hpp"

namespace wv {

std::string to_json_text(const Value& value) { return value.dump(-1, ' ', false, Value::error_handler_t::replace); }

std::string to_json_text(const AnswerValue& answer) {
  if (const auto* text = std::get_if<JsonText>(&answer)) return text->text;
  return to_json_text(std::get<Value>(answer));
}

}  // namespace wv
