// JSON that goes from the native side to pages: answers, event payloads, channel messages.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "wv/value.hpp"

namespace wv {

// Compact text; invalid UTF-8 inside strings is replaced, so a payload never ends a call or an
// event. A value made by prewritten_json gives its text as it is.
std::string to_json_text(const Value& value);

// JSON text a command wrote itself (a page of trend records, whose values would cost more to
// build than to write), carried as a value until to_json_text sends it. Only as the whole answer
// or payload: inside another value it is not JSON. The text must be valid JSON in UTF-8.
Value prewritten_json(std::string text);

}  // namespace wv
