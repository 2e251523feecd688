// The JSON library, for the files that build or read the JSON forms the other headers declare,
// and the one list writer they share.
#pragma once

#include <vector>

#include <nlohmann/json.hpp>

namespace pq_bacnet::types {

// A JSON array of the records, in their order.
template <class T>
nlohmann::ordered_json to_json_array(const std::vector<T>& items) {
  auto out = nlohmann::ordered_json::array();
  for (const auto& item : items) out.push_back(to_json(item));
  return out;
}

}  // namespace pq_bacnet::types
