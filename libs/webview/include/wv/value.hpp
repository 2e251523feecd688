// The JSON type of answers and events, declared only: a file that passes values along without
// building them need not compile the JSON library (wv/json.hpp brings it).
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace wv {

// Keeps the key order it was built with (records have a fixed key order on the page's side).
using Value = nlohmann::ordered_json;

}  // namespace wv
