// The JSON type of answers and events, declared only: a file that passes values along without
// building them need not compile the JSON library (wv/json.hpp brings it).
#pragma once

#include <string>
#include <variant>

#include <nlohmann/json_fwd.hpp>

namespace wv {

// Keeps the key order it was built with (records have a fixed key order on the page's side).
using Value = nlohmann::ordered_json;

// JSON text that a command wrote itself (a page of trend records, whose value would cost more to
// build than its text), sent as it is. It must be valid JSON in UTF-8.
struct JsonText {
  std::string text;
};

// What a call answers with on success: a value, or its text written already. to_json_text
// (wv/json.hpp) writes either.
using AnswerValue = std::variant<Value, JsonText>;

}  // namespace wv
