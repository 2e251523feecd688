// The names the object-properties answer gives properties and units.
#include <bacnet/property.hpp>

#include <string>
#include <string_view>
#include <utility>

#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {

std::string property_id_name(std::uint32_t property) {
  static constexpr std::pair<std::uint32_t, std::string_view> kNames[] = {
      {bacnet::property::notification_class, "notificationClass"},
      {bacnet::property::cov_increment, "covIncrement"},
      {bacnet::property::description, "description"},
      {bacnet::property::event_state, "eventState"},
      {bacnet::property::high_limit, "highLimit"},
      {bacnet::property::low_limit, "lowLimit"},
      {bacnet::property::object_name, "objectName"},
      {bacnet::property::out_of_service, "outOfService"},
      {bacnet::property::present_value, "presentValue"},
      {bacnet::property::reliability, "reliability"},
      {bacnet::property::status_flags, "statusFlags"},
      {bacnet::property::units, "units"},
  };
  for (const auto& [number, name] : kNames) {
    if (number == property) return std::string(name);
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
