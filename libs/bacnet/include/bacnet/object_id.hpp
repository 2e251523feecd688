// BACnetObjectIdentifier: object type in the top 10 bits, instance in the low 22.
#pragma once

#include <compare>
#include <cstdint>

#include "bacnet/error.hpp"

namespace bacnet {

inline constexpr std::uint32_t kMaxObjectType = 1023;
inline constexpr std::uint32_t kMaxInstance = 4194303;

struct ObjectId {
  std::uint32_t type = 0;
  std::uint32_t instance = 0;
  friend constexpr auto operator<=>(const ObjectId&, const ObjectId&) = default;
};

// Object types the library itself names in code (numbers of ANSI/ASHRAE 135).
namespace object_type {
inline constexpr std::uint32_t analog_input = 0;
inline constexpr std::uint32_t analog_output = 1;
inline constexpr std::uint32_t analog_value = 2;
inline constexpr std::uint32_t binary_input = 3;
inline constexpr std::uint32_t binary_output = 4;
inline constexpr std::uint32_t binary_value = 5;
inline constexpr std::uint32_t calendar = 6;
inline constexpr std::uint32_t device = 8;
inline constexpr std::uint32_t multi_state_input = 13;
inline constexpr std::uint32_t multi_state_output = 14;
inline constexpr std::uint32_t notification_class = 15;
inline constexpr std::uint32_t schedule = 17;
inline constexpr std::uint32_t multi_state_value = 19;
inline constexpr std::uint32_t trend_log = 20;
inline constexpr std::uint32_t trend_log_multiple = 27;
}  // namespace object_type

// The 32-bit wire form; refuses type > 1023 or instance > 4194303 with kOutOfRange.
Result<std::uint32_t> pack_object_id(ObjectId id);
// The inverse; every 32-bit value is a valid identifier.
constexpr ObjectId unpack_object_id(std::uint32_t raw) { return ObjectId{raw >> 22, raw & kMaxInstance}; }

}  // namespace bacnet
