#include "property_values.hpp"

#include <array>
#include <string>
#include <string_view>

#include <bacnet/property.hpp>
#include <bacnet/services/who_is.hpp>
#include <bacnet/tables.hpp>

#include "numeric.hpp"

namespace pq_bacnet::device {

namespace {

namespace prop = bacnet::property;

enum class Group { Required, Optional };

struct PropertyRow {
  std::uint32_t property;
  Group group;
  bool with_units = false;  // only points that have Units (analog ones) have it
};

constexpr std::array<PropertyRow, 21> kDeviceProperties{{
    {prop::apdu_timeout, Group::Required},
    {prop::application_software_version, Group::Required},
    {prop::description, Group::Optional},
    {prop::device_address_binding, Group::Required},
    {prop::firmware_revision, Group::Required},
    {prop::max_apdu_length_accepted, Group::Required},
    {prop::model_name, Group::Required},
    {prop::number_of_apdu_retries, Group::Required},
    {prop::object_identifier, Group::Required},
    {prop::object_list, Group::Required},
    {prop::object_name, Group::Required},
    {prop::object_type, Group::Required},
    {prop::protocol_object_types_supported, Group::Required},
    {prop::protocol_services_supported, Group::Required},
    {prop::protocol_version, Group::Required},
    {prop::segmentation_supported, Group::Required},
    {prop::system_status, Group::Required},
    {prop::vendor_identifier, Group::Required},
    {prop::vendor_name, Group::Required},
    {prop::protocol_revision, Group::Required},
    {prop::database_revision, Group::Required},
}};

constexpr std::string_view kFirmware = "1.0.0";
// 135-2010: the last revision before Property_List, which the device does not have, became
// required of every object. Its bit strings hold 40 services and 51 object types.
constexpr std::uint32_t kProtocolRevision = 12;
constexpr std::size_t kServiceBits = 40;
constexpr std::size_t kObjectTypeBits = 51;
// The services the device executes; it answers nothing else but with a Reject.
constexpr std::array<std::uint32_t, 5> kServicesExecuted{
    bacnet::service_supported_bit::who_is, bacnet::service_supported_bit::read_property,
    bacnet::service_supported_bit::read_property_multiple, bacnet::service_supported_bit::write_property,
    bacnet::service_supported_bit::subscribe_cov};
// Objects are neither created, deleted nor renamed while the device runs.
constexpr std::uint32_t kDatabaseRevision = 1;
constexpr std::uint32_t kApduTimeoutMs = 6000;

constexpr std::array<PropertyRow, 9> kPointProperties{{
    {prop::description, Group::Optional},
    {prop::event_state, Group::Required},
    {prop::object_identifier, Group::Required},
    {prop::object_name, Group::Required},
    {prop::object_type, Group::Required},
    {prop::out_of_service, Group::Required},
    {prop::present_value, Group::Required},
    {prop::status_flags, Group::Required},
    {prop::units, Group::Required, true},
}};

std::span<const PropertyRow> rows_of(ObjectRef object) {
  switch (object.kind) {
    case ObjectRef::Kind::Device: return kDeviceProperties;
    case ObjectRef::Kind::Point: return kPointProperties;
    case ObjectRef::Kind::None: break;
  }
  return {};
}

bool object_has(const PropertyRow& row, ObjectRef object, std::span<const SimObj> points) {
  return !row.with_units || (object.kind == ObjectRef::Kind::Point && points[object.point].units);
}

constexpr bacnet::ErrorInfo kUnknownObject{bacnet::error_class::object, bacnet::error_code::unknown_object};
constexpr bacnet::ErrorInfo kUnknownProperty{bacnet::error_class::property, bacnet::error_code::unknown_property};
constexpr bacnet::ErrorInfo kInvalidArrayIndex{bacnet::error_class::property, bacnet::error_code::invalid_array_index};
constexpr bacnet::ErrorInfo kNotAnArray{bacnet::error_class::property, bacnet::error_code::property_is_not_an_array};

bool has_property(ObjectRef object, std::uint32_t property, std::span<const SimObj> points) {
  for (const auto& row : rows_of(object)) {
    if (row.property == property) return object_has(row, object, points);
  }
  return false;
}

using Values = std::vector<bacnet::Value>;

Values one(bacnet::Value v) { return Values{std::move(v)}; }
Values text(std::string s) { return one(bacnet::Value{std::move(s)}); }
Values unsigned_value(std::uint64_t n) { return one(bacnet::Value{n}); }
Values enumerated(std::uint32_t n) { return one(bacnet::Value{bacnet::Enumerated{n}}); }

PropertyRead object_list(const DeviceIdentity& device, std::optional<std::uint32_t> index,
                         std::span<const SimObj> points) {
  const std::size_t length = points.size() + 1;
  const auto entry = [&](std::size_t i) {
    if (i == 0) return bacnet::Value{bacnet::ObjectId{bacnet::object_type::device, device.device_id}};
    return bacnet::Value{bacnet::ObjectId{points[i - 1].object_type, points[i - 1].object_instance}};
  };
  if (!index) {
    Values all;
    all.reserve(length);
    for (std::size_t i = 0; i < length; ++i) all.push_back(entry(i));
    return all;
  }
  if (*index == 0) return unsigned_value(length);
  if (*index > length) return tv::unexpected(kInvalidArrayIndex);
  return one(entry(*index - 1));
}

bacnet::BitString services_supported() {
  std::vector<bool> bits(kServiceBits);
  for (const auto bit : kServicesExecuted) bits[bit] = true;
  return bacnet::BitString{bits};
}

// The Device and the type of every point; a type beyond the revision's lengthens the string.
bacnet::BitString object_types_supported(std::span<const SimObj> points) {
  std::vector<bool> types(kObjectTypeBits);
  const auto set = [&](std::uint32_t type) {
    if (type >= types.size()) types.resize(type + 1);
    types[type] = true;
  };
  set(bacnet::object_type::device);
  for (const auto& p : points) set(p.object_type);
  return bacnet::BitString{types};
}

PropertyRead device_value(const DeviceIdentity& device, std::uint32_t property, std::optional<std::uint32_t> index,
                          std::span<const SimObj> points) {
  switch (property) {
    case prop::apdu_timeout: return unsigned_value(kApduTimeoutMs);
    case prop::application_software_version: return text(std::string(kFirmware));
    case prop::database_revision: return unsigned_value(kDatabaseRevision);
    case prop::description: return text("Pavoquin BACnet Simulator");
    case prop::device_address_binding: return Values{};  // it binds no addresses: it only answers
    case prop::firmware_revision: return text(std::string(kFirmware));
    case prop::max_apdu_length_accepted: return unsigned_value(kMaxApduAccepted);
    case prop::number_of_apdu_retries: return unsigned_value(0);  // it never sends a request
    case prop::model_name: return text("Sim");
    case prop::object_identifier: return one(bacnet::ObjectId{bacnet::object_type::device, device.device_id});
    case prop::object_list: return object_list(device, index, points);
    case prop::object_name: return text("SimDevice-" + std::to_string(device.device_id));
    case prop::object_type: return enumerated(bacnet::object_type::device);
    case prop::protocol_object_types_supported: return one(object_types_supported(points));
    case prop::protocol_revision: return unsigned_value(kProtocolRevision);
    case prop::protocol_services_supported: return one(services_supported());
    case prop::protocol_version: return unsigned_value(1);
    case prop::segmentation_supported: return enumerated(static_cast<std::uint32_t>(bacnet::Segmentation::None));
    case prop::system_status: return enumerated(0);  // operational
    case prop::vendor_identifier: return unsigned_value(device.vendor_id);
    case prop::vendor_name: return text("Quorrelight");
    default: return tv::unexpected(kUnknownProperty);
  }
}

PropertyRead point_value(const SimObj& p, std::uint32_t property) {
  switch (property) {
    case prop::description:
    case prop::object_name: return text(p.label);
    case prop::event_state: return enumerated(0);  // normal
    case prop::object_identifier: return one(bacnet::ObjectId{p.object_type, p.object_instance});
    case prop::object_type: return enumerated(p.object_type);
    case prop::out_of_service: return one(false);
    case prop::present_value:
      switch (p.kind) {
        case PointKind::Binary: return enumerated(p.value >= 0.5 ? 1u : 0u);
        case PointKind::MultiState: return unsigned_value(static_cast<std::uint64_t>(state_number(p.value)));
        case PointKind::Analog: break;
      }
      return one(numeric::f64_to_f32(p.value));
    case prop::status_flags:  // in-alarm, fault, overridden, out-of-service: all clear
      return one(bacnet::BitString{{false, false, false, false}});
    case prop::units:
      if (!p.units) return tv::unexpected(kUnknownProperty);
      return enumerated(*p.units);
    default: return tv::unexpected(kUnknownProperty);
  }
}

}  // namespace

ObjectRef find_object(const DeviceIdentity& device, bacnet::ObjectId id, std::span<const SimObj> points) {
  if (id.type == bacnet::object_type::device && id.instance == device.device_id) return {ObjectRef::Kind::Device};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].object_type == id.type && points[i].object_instance == id.instance)
      return {ObjectRef::Kind::Point, i};
  }
  return {};
}

std::optional<bacnet::ErrorInfo> access_error(ObjectRef object, std::uint32_t property,
                                              std::optional<std::uint32_t> array_index,
                                              std::span<const SimObj> points) {
  if (!object) return kUnknownObject;
  if (!has_property(object, property, points)) return kUnknownProperty;
  const bool is_array = object.kind == ObjectRef::Kind::Device && property == prop::object_list;
  if (array_index && !is_array) return kNotAnArray;
  return std::nullopt;
}

PropertyRead property_values(const DeviceIdentity& device, bacnet::ObjectId object, std::uint32_t property,
                             std::optional<std::uint32_t> array_index, std::span<const SimObj> points) {
  const ObjectRef ref = find_object(device, object, points);
  if (auto error = access_error(ref, property, array_index, points)) return tv::unexpected(*error);
  if (ref.kind == ObjectRef::Kind::Device) return device_value(device, property, array_index, points);
  return point_value(points[ref.point], property);
}

std::optional<std::vector<std::uint32_t>> property_group(const DeviceIdentity& device, bacnet::ObjectId object,
                                                         std::uint32_t property, std::span<const SimObj> points) {
  if (property != prop::all && property != prop::required && property != prop::optional) return std::nullopt;
  const ObjectRef ref = find_object(device, object, points);
  if (!ref) return std::nullopt;
  std::vector<std::uint32_t> group;
  for (const auto& row : rows_of(ref)) {
    if (!object_has(row, ref, points)) continue;
    if (property == prop::all || (row.group == Group::Required) == (property == prop::required))
      group.push_back(row.property);
  }
  return group;
}

}  // namespace pq_bacnet::device
