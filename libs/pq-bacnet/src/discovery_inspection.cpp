// Device inspection: twenty Device properties in one ReadPropertyMultiple.
#include <array>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include <rt/spawn_blocking.hpp>

#include "joined.hpp"

#include "discovery_rpm.hpp"
#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/numeric.hpp"

namespace pq_bacnet::discovery {

namespace {

using types::DeviceInspection;
using TextField = std::optional<std::string> DeviceInspection::*;
using NumberField = std::optional<std::uint32_t> DeviceInspection::*;

// Pairs a property identifier with the DeviceInspection member that receives its value. The
// variant's alternative decides whether that value is stored as text or as a number.
struct FieldRow {
  std::uint32_t property;
  std::variant<TextField, NumberField> field;
};

// In request order.
constexpr std::array<FieldRow, 20> kFields{{
    {77, &DeviceInspection::object_name},
    {121, &DeviceInspection::vendor_name},
    {120, &DeviceInspection::vendor_id},
    {70, &DeviceInspection::model_name},
    {44, &DeviceInspection::firmware_revision},
    {12, &DeviceInspection::application_software_version},
    {28, &DeviceInspection::description},
    {58, &DeviceInspection::location},
    {98, &DeviceInspection::protocol_version},
    {139, &DeviceInspection::protocol_revision},
    {97, &DeviceInspection::services_supported},
    {96, &DeviceInspection::object_types_supported},
    {112, &DeviceInspection::system_status},
    {62, &DeviceInspection::max_apdu_length},
    {107, &DeviceInspection::segmentation_supported},
    {11, &DeviceInspection::apdu_timeout},
    {73, &DeviceInspection::number_of_apdu_retries},
    {57, &DeviceInspection::local_time},
    {56, &DeviceInspection::local_date},
    {155, &DeviceInspection::database_revision},
}};

// Built at compile time from kFields, so the request asks for exactly the listed properties, in
// the same order. Adding a row to kFields also adds its property to the request.
constexpr auto kProperties = [] {
  std::array<std::uint32_t, kFields.size()> out{};
  for (std::size_t i = 0; i < kFields.size(); ++i) out[i] = kFields[i].property;
  return out;
}();

// Reads only the first value of a successful result; an error result or an empty list gives
// nothing. Unsigned values keep their low 32 bits, and signed ones are reinterpreted, so -1
// becomes 4294967295. Enumerations give their value, reals go through
// numeric::saturating_f64_to_u32, and any other type gives nothing.
std::optional<std::uint32_t> number_of(const bacnet::PropertyResult& result) {
  const auto* values = std::get_if<std::vector<bacnet::Value>>(&result.result);
  if (!values || values->empty()) return std::nullopt;
  return std::visit(
      [](const auto& v) -> std::optional<std::uint32_t> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, std::uint64_t>) {
          return static_cast<std::uint32_t>(v);
        } else if constexpr (std::is_same_v<T, std::int64_t>) {
          return static_cast<std::uint32_t>(static_cast<std::uint64_t>(v));
        } else if constexpr (std::is_same_v<T, bacnet::Enumerated>) {
          return v.value;
        } else if constexpr (std::is_same_v<T, float>) {
          return numeric::saturating_f64_to_u32(static_cast<double>(v));
        } else {
          return std::nullopt;
        }
      },
      values->front());
}

}  // namespace

std::span<const std::uint32_t> inspection_properties() { return kProperties; }

// Fills each kFields member whose property appears among the results. Unanswered properties keep
// their DeviceInspection defaults and unlisted properties are skipped. When a property appears
// twice, the later result wins. For a numeric field an error result stores nothing, while a text
// field stores whatever property_text gives.
DeviceInspection inspection_from_ack(std::uint32_t device_instance, std::span<const bacnet::ReadAccessResult> results) {
  DeviceInspection inspection;
  inspection.device_instance = device_instance;
  for (const auto& access : results) {
    for (const auto& result : access.results) {
      const std::string text = property_text(result);
      for (const auto& row : kFields) {
        if (row.property != result.property) continue;
        if (const auto* text_field = std::get_if<TextField>(&row.field)) {
          inspection.*(*text_field) = text;
        } else {
          inspection.*(std::get<NumberField>(row.field)) = number_of(result);
        }
      }
    }
  }
  return inspection;
}

// Uses the fixed invoke id kInspectInvokeId rather than a counter. A failed read is passed on with
// its error unchanged.
Outcome<DeviceInspection> inspect_device_blocking(const bacnet::Endpoint& target, std::uint32_t device_instance) {
  auto results = detail::read_properties(target, {bacnet::object_type::device, device_instance}, kProperties,
                                         kInspectInvokeId);
  if (!results) return tv::unexpected(std::move(results.error()));
  return inspection_from_ack(device_instance, *results);
}

// The endpoint and instance are captured by value, so the blocking work on the runtime's pool does
// not depend on the caller's frame.
asio::awaitable<Outcome<DeviceInspection>> inspect_device(rt::Runtime& runtime, bacnet::Endpoint target,
                                                          std::uint32_t device_instance) {
  co_return pq_bacnet::detail::joined(co_await rt::spawn_blocking(
      runtime, [target, device_instance] { return inspect_device_blocking(target, device_instance); }));
}

}  // namespace pq_bacnet::discovery
