// What the simulated device's objects hold: the Device object and one object per point, each
// with its own list of properties and their values as BACnet encodes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <variant>

#include <bacnet/apdu.hpp>
#include <bacnet/object_id.hpp>
#include <tv/expected.hpp>

#include "points.hpp"

namespace pq_bacnet::device {

// The device's own identity, as its Device object and I-Am show it.
struct DeviceIdentity {
  std::uint32_t device_id = 0;
  std::uint16_t vendor_id = 0;
};

// The largest APDU the device takes, as its I-Am and Device object give it; it never segments.
inline constexpr std::uint32_t kMaxApduAccepted = 480;

// The object an identifier names: the Device object when type and instance are the device's,
// otherwise the first point of that type and instance.
struct ObjectRef {
  enum class Kind { None, Device, Point } kind = Kind::None;
  std::size_t point = 0;  // index into the points, for Kind::Point
  explicit operator bool() const { return kind != Kind::None; }
};
ObjectRef find_object(const DeviceIdentity& device, bacnet::ObjectId id, std::span<const SimObj> points);

// What a ReadProperty or ReadPropertyMultiple of `requested` reads: the Device object of
// instance 4194303 is the device's own, as a client that does not yet know the device's instance
// asks for it, and the answer names it by its real identifier. Any other identifier as it is.
bacnet::ObjectId read_object_id(const DeviceIdentity& device, bacnet::ObjectId requested);

// The error every access to the property answers before its value is looked at: (object,
// unknown-object), (property, unknown-property), or (property, property-is-not-an-array) for an
// array index on any property but the Device's Object_List; none when the access may go on.
std::optional<bacnet::ErrorInfo> access_error(ObjectRef object, std::uint32_t property,
                                              std::optional<std::uint32_t> array_index, std::span<const SimObj> points);

// Why a property's values were not appended: the error a ReadProperty answers in their place,
// or a value the codec cannot encode, for which the answer is aborted.
using ReadFailure = std::variant<bacnet::ErrorInfo, bacnet::Error>;
using PropertyRead = tv::Expected<void, ReadFailure>;

// Appends the property's values, application-tagged, to `out`; or, with `out` as it was, the
// error of access_error, or (property, invalid-array-index) for an Object_List index beyond the
// list.
PropertyRead append_property_values(bacnet::Bytes& out, const DeviceIdentity& device, ObjectRef object,
                                    std::uint32_t property, std::optional<std::uint32_t> array_index,
                                    std::span<const SimObj> points);

// The most properties an object of the device has: the Device object's.
inline constexpr std::size_t kMostProperties = 21;

struct PropertyGroup {
  std::array<std::uint32_t, kMostProperties> properties{};
  std::size_t size = 0;
  std::span<const std::uint32_t> list() const { return {properties.data(), size}; }
};

// For ALL, REQUIRED and OPTIONAL: the properties of that group the object has, in order; none
// for any other property or an object the device does not have.
std::optional<PropertyGroup> property_group(ObjectRef object, std::uint32_t property, std::span<const SimObj> points);

}  // namespace pq_bacnet::device
