// Object properties: twelve properties of one object in one ReadPropertyMultiple.
#include <array>
#include <optional>
#include <string>
#include <variant>

#include <bacnet/property.hpp>
#include <bacnet/tables.hpp>
#include <rt/spawn_blocking.hpp>

#include "joined.hpp"

#include "discovery/object_properties.hpp"
#include "discovery/rpm.hpp"
#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::discovery {

namespace {

namespace prop = bacnet::property;

// The request order, which is also the order of the `properties` entries when the device answers
// in order; property_id_name camel-cases only these identifiers.
constexpr auto kObjectProperties =
    std::to_array<std::uint32_t>({prop::object_name, prop::description, prop::present_value, prop::status_flags,
                                  prop::units, prop::reliability, prop::out_of_service, prop::event_state,
                                  prop::notification_class, prop::high_limit, prop::low_limit, prop::cov_increment});

// Appends one entry to every result and also fills a named field for seven properties. An error
// result has no values, so its value is Null and its raw text is the Error(class, code) text.
void apply(types::BacnetObjectDetail& detail, const bacnet::PropertyResult& result) {
  // A static empty list lets `values` be a reference whether or not the result carried values.
  static const std::vector<bacnet::Value> kNoValues;
  const auto* given = std::get_if<std::vector<bacnet::Value>>(&result.result);
  const auto& values = given ? *given : kNoValues;

  types::BacnetPropertyEntry entry;
  entry.property_name = property_id_name(result.property);
  entry.property_identifier = result.property;
  entry.value = given ? extract_bacnet_value(values) : types::BacnetValue{types::Null{}};
  entry.raw_value = property_text(result);

  switch (result.property) {
    case prop::object_name:
      detail.object_name = entry.raw_value;
      break;
    case prop::description:
      detail.description = entry.raw_value;
      break;
    case prop::present_value:
      detail.present_value = entry.raw_value;
      break;
    case prop::status_flags:
      detail.status_flags = entry.raw_value;
      break;
    case prop::reliability:
      detail.reliability = entry.raw_value;
      break;
    case prop::out_of_service:
      // Reset first, so an error or a non-boolean answer leaves the field unset instead of keeping
      // an earlier value; only a boolean first value sets it.
      detail.out_of_service.reset();
      if (!values.empty()) {
        if (const bool* b = std::get_if<bool>(&values.front())) detail.out_of_service = *b;
      }
      break;
    case prop::units:
      detail.units_symbol.reset();
      // For an enumerated unit, the raw text becomes the title-cased unit name and the symbol is
      // set when the table has one; otherwise units keeps the plain property text.
      if (const auto* unit = std::get_if<types::Enum>(&entry.value)) {
        entry.raw_value = unit_name(unit->value);
        if (auto symbol = bacnet::unit_symbol(unit->value)) detail.units_symbol = std::string(*symbol);
      }
      detail.units = entry.raw_value;
      break;
    default:
      break;
  }
  detail.properties.push_back(std::move(entry));
}

}  // namespace

std::span<const std::uint32_t> object_properties() { return kObjectProperties; }

// One detail per read-access result, in answer order, with each result folded in through apply.
std::vector<types::BacnetObjectDetail> details_from_ack(std::span<const bacnet::ReadAccessResult> results) {
  std::vector<types::BacnetObjectDetail> details;
  for (const auto& access : results) {
    types::BacnetObjectDetail detail;
    detail.object_type = helpers::object_type_to_string(access.object.type);
    detail.object_instance = access.object.instance;
    for (const auto& result : access.results) apply(detail, result);
    details.push_back(std::move(detail));
  }
  return details;
}

Outcome<std::optional<types::BacnetObjectDetail>> read_object_properties_blocking(const bacnet::Endpoint& target,
                                                                                  std::uint32_t object_type,
                                                                                  std::uint32_t object_instance) {
  auto results = read_properties(target, {object_type, object_instance}, kObjectProperties, kPropertiesInvokeId);
  if (!results) return tv::unexpected(std::move(results.error()));
  auto details = details_from_ack(*results);
  // An answer with no access results gives an empty optional rather than an error; when there are
  // several, only the first is kept.
  if (details.empty()) return std::optional<types::BacnetObjectDetail>();
  return std::optional<types::BacnetObjectDetail>(std::move(details.front()));
}

asio::awaitable<Outcome<std::optional<types::BacnetObjectDetail>>> read_object_properties(
    rt::Runtime& runtime, bacnet::Endpoint target, std::uint32_t object_type, std::uint32_t object_instance) {
  // The arguments are copied into the lambda, so they outlive this frame while the blocking read
  // runs.
  co_return pq_bacnet::detail::joined(co_await rt::spawn_blocking(runtime, [target, object_type, object_instance] {
    return read_object_properties_blocking(target, object_type, object_instance);
  }));
}

}  // namespace pq_bacnet::discovery
