// Finding devices (Who-Is broadcast, I-Am collection) and looking into one: Device inspection,
// the object list, and the main properties of one object, with the texts the page shows.
//
// The asynchronous operations run their blocking part on the runtime's pool for blocking work;
// the *_blocking functions are that part, for callers already there.
//
//   auto devices = co_await discovery::discover_devices(runtime, 5);   // listens 5 s
//   auto detail = co_await discovery::read_object_properties(runtime, target, bacnet::object_type::analog_input, 1);
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>
#include <bacnet/endpoint.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <bacnet/values.hpp>

#include "pq_bacnet/discovery_types.hpp"
#include "pq_bacnet/outcome.hpp"
#include "pq_bacnet/types.hpp"

namespace rt {
class Runtime;
}

namespace pq_bacnet::discovery {

// ---- Who-Is / I-Am --------------------------------------------------------------------------

// Binds 0.0.0.0:47808 (an ephemeral port when that is taken), sends one Who-Is to port 47808 of
// every directed broadcast address and of 255.255.255.255, and lists the devices heard for
// `timeout_secs` whole seconds, one entry per device instance, first heard first, at most 10,000
// (further devices are dropped and standard error says so once). An I-Am relayed by a BBMD is
// listed under the address of the device that sent it.
Outcome<std::vector<types::BacnetDiscoveredDevice>> discover_devices_blocking(std::uint64_t timeout_secs);
asio::awaitable<Outcome<std::vector<types::BacnetDiscoveredDevice>>> discover_devices(rt::Runtime& runtime,
                                                                                      std::uint64_t timeout_secs);

// ---- values and their texts ----------------------------------------------------------------

// "Null", "True", "21.50", "OctetString([1A, 0])", "Bits(0100)", "Enum(3)", "Object(AnalogInput, 1)".
std::string value_text(const bacnet::Value& value);
// The texts of the values joined with ", " (the first 1,000, then "... and {n} more"), or
// "Error({class}, {code})". An octet string shows its first 1,000 octets the same way.
std::string property_text(const bacnet::PropertyResult& result);
// The page's value for what the device gave for one property (the first value decides).
types::BacnetValue extract_bacnet_value(std::span<const bacnet::Value> values);

// "Degrees Celsius"; "Reserved(n)" / "Custom(n)" for numbers the unit list does not hold.
std::string unit_name(std::uint32_t unit);
// Camel-case names of the twelve properties of an object-properties read, "property-{n}" else.
std::string property_id_name(std::uint32_t property);
// "degrees-celsius" -> "Degrees Celsius"; each "_" or "-" ends a piece.
std::string title_case_units(std::string_view units);

// ---- Device inspection, object list, object properties -------------------------------------

// Twenty Device properties in one ReadPropertyMultiple (invoke id 3).
Outcome<types::DeviceInspection> inspect_device_blocking(const bacnet::Endpoint& target, std::uint32_t device_instance);
// The whole Object_List: one read (segmented answers reassembled), or element by element when
// the device cannot send it in one answer. Never a partial list.
Outcome<std::vector<types::BacnetObjectInfo>> browse_objects_blocking(const bacnet::Endpoint& target,
                                                                      std::uint32_t device_instance);
// Twelve properties of one object in one ReadPropertyMultiple (invoke id 2); the first object
// of the answer, nothing when it names none.
Outcome<std::optional<types::BacnetObjectDetail>> read_object_properties_blocking(const bacnet::Endpoint& target,
                                                                                  std::uint32_t object_type,
                                                                                  std::uint32_t object_instance);

asio::awaitable<Outcome<types::DeviceInspection>> inspect_device(rt::Runtime& runtime, bacnet::Endpoint target,
                                                                 std::uint32_t device_instance);
asio::awaitable<Outcome<std::vector<types::BacnetObjectInfo>>> browse_objects(rt::Runtime& runtime,
                                                                              bacnet::Endpoint target,
                                                                              std::uint32_t device_instance);
asio::awaitable<Outcome<std::optional<types::BacnetObjectDetail>>> read_object_properties(
    rt::Runtime& runtime, bacnet::Endpoint target, std::uint32_t object_type, std::uint32_t object_instance);

}  // namespace pq_bacnet::discovery
