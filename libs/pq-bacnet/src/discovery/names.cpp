// The names the object-properties answer gives properties and units.
#include <algorithm>
#include <string>
#include <string_view>

#include "camel_names.hpp"
#include "discovery/object_properties.hpp"
#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {

// Camel case for the properties the object-properties request asks for, and only for those.
std::string property_id_name(std::uint32_t property) {
  const auto asked = object_properties();
  if (std::find(asked.begin(), asked.end(), property) != asked.end()) {
    if (auto name = helpers::camel_property_name(property)) return std::string(*name);
  }
  return "property-" + std::to_string(property);
}

std::string title_case_units(std::string_view units) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = units.find_first_of("_-", start);
    std::string piece(units.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!piece.empty() && piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
    if (!first) out += ' ';
    out += piece;
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace pq_bacnet::discovery
