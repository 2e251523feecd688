// JSON of an optional field: its value, or null when absent.
#pragma once

#include <optional>

#include <nlohmann/json.hpp>

namespace pq_bacnet::detail {

template <class T>
nlohmann::ordered_json optional_json(const std::optional<T>& v) {
  if (!v) return nullptr;
  return nlohmann::ordered_json(*v);
}

}  // namespace pq_bacnet::detail
