/*
 * Answers the simulated device's property reads from two fixed tables: one of the Device object's
 * properties and one shared by all points. Each row is tagged with its group and, for points, with
 * the kinds of object that have it. find_object turns an identifier into an ObjectRef, and
 * access_error checks that reference against the tables. append_property_values then encodes the
 * value through device_value or point_value, which compute most values on each call from the
 * identity and the point list. property_group expands ALL, REQUIRED and OPTIONAL into the table's
 * rows in table order, and nothing here keeps state between calls.
 */
#include "property_values.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

#include <bacnet/property.hpp>
#include <bacnet/services/who_is.hpp>
#include <bacnet/tables.hpp>
#include <bacnet/tags.hpp>

#include "numeric.hpp"

namespace pq_bacnet::device {

namespace {

namespace prop = bacnet::property;

// The group a row answers under: REQUIRED takes the Required rows, OPTIONAL the others, and ALL
// both.
enum class Group { Required, Optional };

// Which points have a property: every one, or only those of some object types.
enum class Of { All, Analog, BinaryInOrOut, MultiState };

// One property an object may have. has_property, property_group and the value dispatch all read
// these rows, so a row added here without a case in device_value or point_value reads as
// unknown-property.
struct PropertyRow {
  std::uint32_t property;
  Group group;
  Of of = Of::All;
};

// A property listed here passes access_error and appears in ALL, REQUIRED or OPTIONAL, in this
// order.
constexpr auto kDeviceProperties = std::to_array<PropertyRow>({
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
});

// Given both as Application_Software_Version and as Firmware_Revision.
constexpr std::string_view kFirmware = "1.0.0";
// 135-2010, which does not require Property_List: the device does not have it. Its bit strings
// hold 40 services and 51 object types.
constexpr std::uint32_t kProtocolRevision = 12;
// (40 + 7) / 8 = 5 octets hold the services bit string.
constexpr std::size_t kServiceBits = 40;
constexpr std::size_t kObjectTypeBits = 51;
// The services the device executes; it answers nothing else but with a Reject.
constexpr auto kServicesExecuted = std::to_array<std::uint32_t>(
    {bacnet::service_supported_bit::who_is, bacnet::service_supported_bit::read_property,
     bacnet::service_supported_bit::read_property_multiple, bacnet::service_supported_bit::write_property,
     bacnet::service_supported_bit::subscribe_cov});
constexpr std::uint32_t kApduTimeoutMs = 6000;

// PropertyGroup keeps a whole table's rows in an array of kMostProperties entries, so neither
// table may grow past it; the Device table fills it with exactly 21.
static_assert(kDeviceProperties.size() <= kMostProperties);

// COV_Increment is required of analog points because the device executes SubscribeCOV for them.
// The outputs are not commandable, so they have no Priority_Array or Relinquish_Default.
constexpr auto kPointProperties = std::to_array<PropertyRow>({
    {prop::cov_increment, Group::Required, Of::Analog},
    {prop::description, Group::Optional},
    {prop::event_state, Group::Required},
    {prop::number_of_states, Group::Required, Of::MultiState},
    {prop::object_identifier, Group::Required},
    {prop::object_name, Group::Required},
    {prop::object_type, Group::Required},
    {prop::out_of_service, Group::Required},
    {prop::polarity, Group::Required, Of::BinaryInOrOut},
    {prop::present_value, Group::Required},
    {prop::status_flags, Group::Required},
    {prop::units, Group::Required, Of::Analog},
});
static_assert(kPointProperties.size() <= kMostProperties);

// None has no rows, so has_property answers false for it and property_group lists nothing.
std::span<const PropertyRow> rows_of(ObjectRef object) {
  switch (object.kind) {
    case ObjectRef::Kind::Device:
      return kDeviceProperties;
    case ObjectRef::Kind::Point:
      return kPointProperties;
    case ObjectRef::Kind::None:
      break;
  }
  return {};
}

// For a Point reference, object.point must index `points`, as find_object gives it. A row limited
// to a kind never applies to the Device object. Polarity is chosen by object type rather than by
// PointKind, so only binary inputs and outputs have it.
bool object_has(const PropertyRow& row, ObjectRef object, std::span<const SimObj> points) {
  if (row.of == Of::All) return true;
  if (object.kind != ObjectRef::Kind::Point) return false;
  const SimObj& p = points[object.point];
  switch (row.of) {
    case Of::Analog:
      return p.kind == PointKind::Analog;
    case Of::BinaryInOrOut:
      return p.object_type == bacnet::object_type::binary_input || p.object_type == bacnet::object_type::binary_output;
    case Of::MultiState:
      return p.kind == PointKind::MultiState;
    case Of::All:
      break;
  }
  return true;
}

constexpr bacnet::ErrorInfo kUnknownObject{bacnet::error_class::object, bacnet::error_code::unknown_object};
constexpr bacnet::ErrorInfo kUnknownProperty{bacnet::error_class::property, bacnet::error_code::unknown_property};
constexpr bacnet::ErrorInfo kInvalidArrayIndex{bacnet::error_class::property, bacnet::error_code::invalid_array_index};
constexpr bacnet::ErrorInfo kNotAnArray{bacnet::error_class::property, bacnet::error_code::property_is_not_an_array};

// The first row naming the property decides; a property in no row, or one limited to another kind,
// is unknown.
bool has_property(ObjectRef object, std::uint32_t property, std::span<const SimObj> points) {
  for (const auto& row : rows_of(object)) {
    if (row.property == property) return object_has(row, object, points);
  }
  return false;
}

using bacnet::Bytes;

// Wraps an ErrorInfo, the kind of failure that a read answers with an Error rather than an Abort.
PropertyRead failed(bacnet::ErrorInfo e) { return tv::unexpected(ReadFailure{e}); }

PropertyRead unsigned_value(Bytes& out, std::uint64_t n) {
  bacnet::encode_unsigned(out, n);
  return {};
}
PropertyRead enumerated(Bytes& out, std::uint32_t n) {
  bacnet::encode_enumerated(out, n);
  return {};
}
PropertyRead text(Bytes& out, std::string_view s) {
  bacnet::encode_character_string(out, s);
  return {};
}
PropertyRead object_id(Bytes& out, bacnet::ObjectId id) {
  // An identifier the codec cannot encode comes back as a bacnet::Error, which the caller answers
  // with an Abort.
  if (auto r = bacnet::encode_object_id(out, id); !r) return tv::unexpected(ReadFailure{r.error()});
  return {};
}

// Element 0 is the array's length, element 1 the Device and element k + 1 the k-th point. With 3
// points the length is 4: index 0 gives 4, index 1 the Device, index 4 the last point and index 5
// invalid-array-index. Without an index every element is appended, and a failing entry stops the
// loop.
PropertyRead object_list(Bytes& out, const DeviceIdentity& device, std::optional<std::uint32_t> index,
                         std::span<const SimObj> points) {
  const std::size_t length = points.size() + 1;
  const auto entry = [&](std::size_t i) {
    if (i == 0) return object_id(out, {bacnet::object_type::device, device.device_id});
    return object_id(out, {points[i - 1].object_type, points[i - 1].object_instance});
  };
  if (!index) {
    for (std::size_t i = 0; i < length; ++i) {
      if (auto r = entry(i); !r) return r;
    }
    return {};
  }
  if (*index == 0) return unsigned_value(out, length);
  if (*index > length) return failed(kInvalidArrayIndex);
  return entry(*index - 1);
}

// A bit string kept as octets in wire order, up to N octets.
template <std::size_t N>
struct WireBits {
  std::array<std::uint8_t, N> octets{};
  std::size_t count = 0;
  // Bits count from the top of each octet: bit 12 sets octet 1 with mask 0x80 >> 4 = 0x08. `bit`
  // must be below N * 8.
  void set(std::size_t bit) { octets[bit / 8] = static_cast<std::uint8_t>(octets[bit / 8] | (0x80 >> (bit % 8))); }
  PropertyRead append(Bytes& out) const {
    // Only `count` bits are encoded, so octets past them are not sent.
    bacnet::encode_bit_string(out, octets, count);
    return {};
  }
};

PropertyRead services_supported(Bytes& out) {
  // Five octets for the 40 service bits, all clear except those of the executed services.
  WireBits<(kServiceBits + 7) / 8> bits{{}, kServiceBits};
  for (const auto bit : kServicesExecuted) bits.set(bit);
  return bits.append(out);
}

// The Device and the type of every point; a type beyond the revision's lengthens the string.
PropertyRead object_types_supported(Bytes& out, std::span<const SimObj> points) {
  constexpr std::uint32_t kTypes = 1024;  // an object identifier's type has ten bits
  // count starts at the revision's 51 and only grows. A point of type 60 makes it 61 bits in eight
  // octets. A type of 1024 or more cannot be set and fails the read with an out-of-range error, so
  // the answer is aborted.
  WireBits<kTypes / 8> types{{}, kObjectTypeBits};
  const auto set = [&](std::uint32_t type) {
    if (type >= kTypes) return false;
    if (type >= types.count) types.count = type + 1;
    types.set(type);
    return true;
  };
  set(bacnet::object_type::device);
  for (const auto& p : points) {
    if (!set(p.object_type)) return tv::unexpected(ReadFailure{bacnet::Error{bacnet::kOutOfRange}});
  }
  return types.append(out);
}

// Tools keep a device's objects by its Database_Revision, so it is drawn from the objects and
// their names: another point set gives another number, the same set the same one. Objects are
// neither created, deleted nor renamed while the device runs, so it never changes in a run.
std::uint32_t database_revision(const DeviceIdentity& device, std::span<const SimObj> points) {
  // Each 32-bit value goes in as four octets, most significant first. The label's length precedes
  // its characters, so text cannot slide from one label into the next and give the same hash.
  // Reordering the points changes the number.
  std::uint32_t h = 2166136261u;  // FNV-1a
  const auto octet = [&](std::uint8_t b) { h = (h ^ b) * 16777619u; };
  const auto word = [&](std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) octet(static_cast<std::uint8_t>(v >> shift));
  };
  word(device.device_id);
  for (const auto& p : points) {
    word(p.object_type);
    word(p.object_instance);
    word(static_cast<std::uint32_t>(p.label.size()));
    for (const char c : p.label) octet(static_cast<std::uint8_t>(c));
  }
  return h;
}

PropertyRead device_name(Bytes& out, std::uint32_t device_id) {
  constexpr std::string_view kPrefix = kDeviceNamePrefix;
  // Ten characters after the prefix fit any uint32_t, whose largest value 4294967295 has ten
  // digits, so to_chars always has room.
  std::array<char, kPrefix.size() + 10> name{};
  kPrefix.copy(name.data(), kPrefix.size());
  const auto end = std::to_chars(name.data() + kPrefix.size(), name.data() + name.size(), device_id).ptr;
  return text(out, std::string_view(name.data(), end));
}

// Each property of kDeviceProperties has a case here. `index` matters only for Object_List,
// because access_error refuses an index on any other property.
PropertyRead device_value(Bytes& out, const DeviceIdentity& device, std::uint32_t property,
                          std::optional<std::uint32_t> index, std::span<const SimObj> points) {
  switch (property) {
    case prop::apdu_timeout:
      return unsigned_value(out, kApduTimeoutMs);
    case prop::application_software_version:
      return text(out, kFirmware);
    case prop::database_revision:
      return unsigned_value(out, database_revision(device, points));
    case prop::description:
      return text(out, "Pavoquin BACnet Simulator");
    case prop::device_address_binding:
      // Appends nothing, so between the caller's tags it reads as an empty list.
      return {};  // it binds no addresses: it only answers
    case prop::firmware_revision:
      return text(out, kFirmware);
    case prop::max_apdu_length_accepted:
      return unsigned_value(out, kMaxApduAccepted);
    case prop::number_of_apdu_retries:
      return unsigned_value(out, 0);  // it never sends a request
    case prop::model_name:
      return text(out, "Sim");
    case prop::object_identifier:
      return object_id(out, {bacnet::object_type::device, device.device_id});
    case prop::object_list:
      return object_list(out, device, index, points);
    case prop::object_name:
      return device_name(out, device.device_id);
    case prop::object_type:
      return enumerated(out, bacnet::object_type::device);
    case prop::protocol_object_types_supported:
      return object_types_supported(out, points);
    case prop::protocol_revision:
      return unsigned_value(out, kProtocolRevision);
    case prop::protocol_services_supported:
      return services_supported(out);
    case prop::protocol_version:
      return unsigned_value(out, 1);
    case prop::segmentation_supported:
      return enumerated(out, static_cast<std::uint32_t>(bacnet::Segmentation::None));
    case prop::system_status:
      return enumerated(out, 0);  // operational
    case prop::vendor_identifier:
      return unsigned_value(out, device.vendor_id);
    case prop::vendor_name:
      return text(out, "Quorrelight");
    default:
      return failed(kUnknownProperty);
  }
}

// One step of the point's shown decimals, held within the positive normal Reals.
float cov_increment(const SimObj& p) {
  // Two decimals give 0.01; any count above 37 is held at 37, giving 1e-37.
  constexpr std::uint32_t kSmallestStep = 37;  // 1e-37 is above the smallest normal float
  return numeric::f64_to_f32(std::pow(10.0, -static_cast<double>(std::min(p.decimals, kSmallestStep))));
}

// access_error has already refused rows limited to other kinds, so Number_Of_States, for one, is
// read here only for multi-state points.
PropertyRead point_value(Bytes& out, const SimObj& p, std::uint32_t property) {
  switch (property) {
    case prop::cov_increment:
      bacnet::encode_real(out, cov_increment(p));
      return {};
    case prop::number_of_states:
      return unsigned_value(out, p.number_of_states);
    case prop::polarity:
      return enumerated(out, 0);  // normal
    case prop::description:
    case prop::object_name:
      // Description and Object_Name both give the label.
      return text(out, p.label);
    case prop::event_state:
      return enumerated(out, 0);  // normal
    case prop::object_identifier:
      return object_id(out, {p.object_type, p.object_instance});
    case prop::object_type:
      return enumerated(out, p.object_type);
    case prop::out_of_service:
      bacnet::encode_boolean(out, false);
      return {};
    case prop::present_value:
      switch (p.kind) {
        case PointKind::Binary:
          // Any value from 0.5 up reads as active: 0.7 gives 1 and 0.3 gives 0.
          return enumerated(out, p.value >= 0.5 ? 1u : 0u);
        case PointKind::MultiState:  // a value set by a command may lie beyond the states
          return unsigned_value(
              out, std::min(static_cast<std::uint64_t>(state_number(p.value)), std::uint64_t{p.number_of_states}));
        case PointKind::Analog:
          break;
      }
      // Analog values go out as a single-precision Real.
      bacnet::encode_real(out, numeric::f64_to_f32(p.value));
      return {};
    case prop::status_flags:  // in-alarm, fault, overridden, out-of-service: all clear
      // One octet with four counted bits, all zero.
      return WireBits<1>{{}, 4}.append(out);
    case prop::units:
      // An analog point without units reads Units as unknown-property.
      if (!p.units) return failed(kUnknownProperty);
      return enumerated(out, *p.units);
    default:
      return failed(kUnknownProperty);
  }
}

}  // namespace

// The Device match is tried first. Among points with the same type and instance, the first one
// wins. No match gives a None reference, which access_error turns into unknown-object.
ObjectRef find_object(const DeviceIdentity& device, bacnet::ObjectId id, std::span<const SimObj> points) {
  if (id.type == bacnet::object_type::device && id.instance == device.device_id) return {ObjectRef::Kind::Device};
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (points[i].object_type == id.type && points[i].object_instance == id.instance)
      return {ObjectRef::Kind::Point, i};
  }
  return {};
}

// Only the Device type with instance kMaxInstance is rewritten; a point with that instance is kept
// as asked.
bacnet::ObjectId read_object_id(const DeviceIdentity& device, bacnet::ObjectId requested) {
  if (requested.type == bacnet::object_type::device && requested.instance == bacnet::kMaxInstance)
    return {bacnet::object_type::device, device.device_id};
  return requested;
}

// The checks run in order, so an unknown object hides any property error and an unknown property
// hides a stray index.
std::optional<bacnet::ErrorInfo> access_error(ObjectRef object, std::uint32_t property,
                                              std::optional<std::uint32_t> array_index,
                                              std::span<const SimObj> points) {
  if (!object) return kUnknownObject;
  if (!has_property(object, property, points)) return kUnknownProperty;
  // The Device's Object_List is the only array property.
  const bool is_array = object.kind == ObjectRef::Kind::Device && property == prop::object_list;
  if (array_index && !is_array) return kNotAnArray;
  return std::nullopt;
}

PropertyRead append_property_values(Bytes& out, const DeviceIdentity& device, ObjectRef object, std::uint32_t property,
                                    std::optional<std::uint32_t> array_index, std::span<const SimObj> points) {
  // Runs before any octet is written, so an access error leaves `out` as it was.
  if (auto error = access_error(object, property, array_index, points)) return failed(*error);
  // A Point reference reaching past here carries no array index, so point_value takes none.
  if (object.kind == ObjectRef::Kind::Device) return device_value(out, device, property, array_index, points);
  return point_value(out, points[object.point], property);
}

// Any other property is not a group, and the caller reads it as a single property.
std::optional<PropertyGroup> property_group(ObjectRef object, std::uint32_t property, std::span<const SimObj> points) {
  if (property != prop::all && property != prop::required && property != prop::optional) return std::nullopt;
  if (!object) return std::nullopt;
  PropertyGroup group;
  for (const auto& row : rows_of(object)) {
    if (!object_has(row, object, points)) continue;
    // ALL keeps every row the object has; otherwise REQUIRED keeps the Required rows and OPTIONAL
    // the others. The static_asserts keep size within the array.
    if (property == prop::all || (row.group == Group::Required) == (property == prop::required))
      group.properties[group.size++] = row.property;
  }
  return group;
}

}  // namespace pq_bacnet::device
