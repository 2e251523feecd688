// Device inspection: twenty Device properties in one ReadPropertyMultiple.
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <bacnet/property.hpp>
#include <rt/spawn_blocking.hpp>

#include "joined.hpp"

#include "discovery/inspection.hpp"
#include "discovery/rpm.hpp"
#include "numeric.hpp"
#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {

namespace {

namespace property = bacnet::property;
using types::DeviceInspection;
using TextField = std::optional<std::string> DeviceInspection::*;
using NumberField = std::optional<std::uint32_t> DeviceInspection::*;

// Ties a Device property identifier to the DeviceInspection member it fills. The variant's
// alternative decides whether the result is stored as text or as a number.
struct FieldRow {
  std::uint32_t property;
  std::variant<TextField, NumberField> field;
};

// In request order.
constexpr auto kFields = std::to_array<FieldRow>({
    {property::object_name, &DeviceInspection::object_name},
    {property::vendor_name, &DeviceInspection::vendor_name},
    {property::vendor_identifier, &DeviceInspection::vendor_id},
    {property::model_name, &DeviceInspection::model_name},
    {property::firmware_revision, &DeviceInspection::firmware_revision},
    {property::application_software_version, &DeviceInspection::application_software_version},
    {property::description, &DeviceInspection::description},
    {property::location, &DeviceInspection::location},
    {property::protocol_version, &DeviceInspection::protocol_version},
    {property::protocol_revision, &DeviceInspection::protocol_revision},
    {property::protocol_services_supported, &DeviceInspection::services_supported},
    {property::protocol_object_types_supported, &DeviceInspection::object_types_supported},
    {property::system_status, &DeviceInspection::system_status},
    {property::max_apdu_length_accepted, &DeviceInspection::max_apdu_length},
    {property::segmentation_supported, &DeviceInspection::segmentation_supported},
    {property::apdu_timeout, &DeviceInspection::apdu_timeout},
    {property::number_of_apdu_retries, &DeviceInspection::number_of_apdu_retries},
    {property::local_time, &DeviceInspection::local_time},
    {property::local_date, &DeviceInspection::local_date},
    {property::database_revision, &DeviceInspection::database_revision},
});

// Built at compile time from kFields, so the requested properties and the field mapping cannot
// drift apart; there are twenty.
constexpr auto kDeviceProperties = [] {
  std::array<std::uint32_t, kFields.size()> out{};
  for (std::size_t i = 0; i < kFields.size(); ++i) out[i] = kFields[i].property;
  return out;
}();

// Uses only the first value of a result that holds values. No values, or a type not listed, gives
// nullopt.
std::optional<std::uint32_t> number_of(const bacnet::PropertyResult& result) {
  const auto* values = std::get_if<std::vector<bacnet::Value>>(&result.result);
  if (!values || values->empty()) return std::nullopt;
  return std::visit(
      [](const auto& v) -> std::optional<std::uint32_t> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::uint64_t>) {
          // Keeps the low 32 bits: 4294967297 becomes 1.
          return static_cast<std::uint32_t>(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          // A negative value wraps: -1 becomes 4294967295.
          return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v));
        } else if constexpr (std::is_same_v<T, bacnet::Enumerated>) {
          return v.value;
        } else if constexpr (std::is_same_v<T, float>) {
          // A float goes through the saturating conversion instead of being cast.
          return numeric::saturating_f64_to_u32(static_cast<double>(v));
        } else {
          return std::nullopt;
        }
      },
      values->front());
}

}  // namespace

std::span<const std::uint32_t> inspection_properties() { return kDeviceProperties; }

// Every result of every access result is matched against all rows. A repeated property overwrites
// the earlier one, an unknown property is ignored, and an absent one leaves its field unset.
DeviceInspection inspection_from_ack(std::uint32_t device_instance, std::span<const bacnet::ReadAccessResult> results) {
  DeviceInspection inspection;
  inspection.device_instance = device_instance;
  for (const auto& access : results) {
    for (const auto& result : access.results) {
      // Computed for each result, even when no row uses it.
      const std::string text = property_text(result);
      for (const auto& row : kFields) {
        if (row.property != result.property) continue;
        if (const auto* text_field = std::get_if<TextField>(&row.field)) {
          // A text field takes property_text of the result whatever the result holds.
          inspection.*(*text_field) = text;
        } else {
          inspection.*(std::get<NumberField>(row.field)) = number_of(result);
        }
      }
    }
  }
  return inspection;
}

// One ReadPropertyMultiple on the device object with a fixed invoke id. A failed read passes its
// error through unchanged.
Outcome<DeviceInspection> inspect_device_blocking(const bacnet::Endpoint& target, std::uint32_t device_instance) {
  auto results =
      read_properties(target, {bacnet::object_type::device, device_instance}, kDeviceProperties, kInspectInvokeId);
  if (!results) return tv::unexpected(std::move(results.error()));
  return inspection_from_ack(device_instance, *results);
}

// Target and instance are captured by value, because the blocking work runs on another thread
// while this coroutine is suspended.
asio::awaitable<Outcome<DeviceInspection>> inspect_device(rt::Runtime& runtime, bacnet::Endpoint target,
                                                          std::uint32_t device_instance) {
  co_return pq_bacnet::detail::joined(co_await rt::spawn_blocking(
      runtime, [target, device_instance] { return inspect_device_blocking(target, device_instance); }));
}

}  // namespace pq_bacnet::discovery
