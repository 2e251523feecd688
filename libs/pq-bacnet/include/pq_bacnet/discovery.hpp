// Finding devices (Who-Is broadcast, I-Am collection) and looking into one: Device inspection,
// the object list, and the main properties of one object, with the texts the page shows.
//
// The asynchronous operations run their blocking part on the runtime's pool for blocking work;
// the *_blocking functions are that part, for callers already there (and for tests).
#pragma once

#include <ifaddrs.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <bacnet/datalink.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <bacnet/values.hpp>
#include <pq_protocol/error.hpp>
#include <tv/expected.hpp>

#include "pq_bacnet/inspection_types.hpp"
#include "pq_bacnet/socket.hpp"
#include "pq_bacnet/types.hpp"

namespace rt {
class Runtime;
}

namespace pq_bacnet::discovery {

using pq_protocol::error::ProtocolError;
template <class T>
using Outcome = tv::Expected<T, ProtocolError>;

inline constexpr std::uint16_t kBacnetPort = 47808;
inline constexpr std::uint8_t kInspectInvokeId = 3;
inline constexpr std::uint8_t kPropertiesInvokeId = 2;
inline constexpr std::uint8_t kObjectListInvokeId = 1;

using Ipv4 = std::array<std::uint8_t, 4>;

// ---- Who-Is / I-Am --------------------------------------------------------------------------

// 81 0B 00 0C 01 20 FF FF 00 FF 10 08: a global Who-Is without range.
bacnet::Bytes who_is_datagram();

// The directed broadcast address of every broadcast-capable IPv4 entry (as the system reports
// it, first occurrence only), then 255.255.255.255.
std::vector<Ipv4> who_is_targets(const ifaddrs* interfaces);

// A device for an acceptable I-Am datagram, nothing for anything else.
std::optional<types::BacnetDiscoveredDevice> parse_iam_response(bacnet::ByteSpan datagram,
                                                                const bacnet::Endpoint& from);

// Binds 0.0.0.0:47808 (an ephemeral port when that is taken), sends one Who-Is to port 47808 of
// every target and lists the devices heard for `timeout_secs` whole seconds, one entry per
// device instance, first heard first.
Outcome<std::vector<types::BacnetDiscoveredDevice>> discover_devices_blocking(std::uint64_t timeout_secs);
asio::awaitable<Outcome<std::vector<types::BacnetDiscoveredDevice>>> discover_devices(rt::Runtime& runtime,
                                                                                      std::uint64_t timeout_secs);

// ---- values and their texts ----------------------------------------------------------------

// "Null", "True", "21.50", "OctetString([1A, 0])", "Bits(0100)", "Enum(3)", "Object(AnalogInput, 1)".
std::string value_text(const bacnet::Value& value);
// The texts of all values joined with ", ", or "Error({class}, {code})".
std::string property_text(const bacnet::PropertyResult& result);
// The page's value for what the device gave for one property (the first value decides).
types::BacnetValue extract_bacnet_value(std::span<const bacnet::Value> values);

// "Degrees Celsius"; "Reserved(n)" / "Custom(n)" for numbers the unit list does not hold.
std::string unit_name(std::uint32_t unit);

// ---- Device inspection, object list, object properties -------------------------------------

// The confirmed-request exchange of these reads: invoke id given by the caller, 6 s deadline,
// Complex-ACK only. The socket's receive time-out is the caller's.
Outcome<bacnet::Bytes> send_confirmed_request(net::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t invoke_id, std::uint8_t service_choice,
                                              bacnet::ByteSpan service_request);

// The twenty Device properties of one inspection, in request order.
std::span<const std::uint32_t> inspection_properties();
// The twelve properties of one object-properties read, in request order.
std::span<const std::uint32_t> object_properties();

// Fold an acknowledgement into the answers.
types::DeviceInspection inspection_from_ack(std::uint32_t device_instance,
                                            std::span<const bacnet::ReadAccessResult> results);
std::vector<types::BacnetObjectDetail> details_from_ack(std::span<const bacnet::ReadAccessResult> results);
// Object_List entries without Device objects.
std::vector<types::BacnetObjectInfo> object_infos(std::span<const bacnet::ObjectId> ids);

// Twenty Device properties in one ReadPropertyMultiple (invoke id 3).
Outcome<types::DeviceInspection> inspect_device_blocking(const bacnet::Endpoint& target,
                                                         std::uint32_t device_instance);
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
