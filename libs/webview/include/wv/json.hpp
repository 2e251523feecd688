// JSON that goes from the native side to pages: answers, event payloads, channel messages.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "wv/value.hpp"

namespace wv {

// Compact text; invalid UTF-8 inside strings is replaced, so a payload never ends a call or an
// event.
std::string to_json_text(const Value& value);

// An answer's text: a value as above, a JsonText as it is. Every transport writes answers here.
std::string to_json_text(const AnswerValue& answer);

}  // namespace wv
