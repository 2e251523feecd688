// Change-of-value monitoring: the SubscribeCOV frames and their cancellation, the notification
// parser and its records, and the listener that keeps the wanted subscriptions at the connected
// device and hands each notification it receives to a callback.
//
//   auto frame = cov::build_subscribe_cov_frame(7, "analogInput", 1, false, 3600);  // or InvalidConfig
//   if (auto n = cov::parse_cov_packet(datagram)) emit(cov::to_json(*n));
//
//   cov::ListenerHooks hooks{...};   // what the listener may look at, each tried once per pass
//   cov::run_listener(hooks);        // blocking, on the pool for blocking work, until keep_running() fails
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>
#include <nlohmann/json_fwd.hpp>

#include "pq_bacnet/outcome.hpp"
#include "pq_bacnet/types.hpp"

namespace pq_bacnet::cov {

struct CovPropertyValue {
  std::string property_name;  // "presentValue", or "property_{n}"
  types::BacnetValue value = types::Null{};
  std::string raw_value;
};

struct CovNotification {
  std::uint32_t subscriber_process_identifier = 0;
  std::uint32_t initiating_device_identifier = 0;  // the instance alone
  std::string monitored_object_type;               // "analogInput", or "object_{n}"
  std::uint32_t monitored_object_instance = 0;
  std::uint32_t time_remaining = 0;
  std::vector<CovPropertyValue> values;  // in the order received; never empty
  std::uint64_t timestamp = 0;           // ms since the Unix epoch when decoded
};

// One wanted subscription, as the commands keep it.
struct CovSubscriptionInfo {
  std::uint32_t subscriber_process_id = 0;
  std::string object_type;  // as the caller wrote it
  std::uint32_t object_instance = 0;
  std::uint32_t lifetime = 0;  // seconds; 0: no lifetime
  bool confirmed_notifications = false;
  bool active = true;
  friend bool operator==(const CovSubscriptionInfo&, const CovSubscriptionInfo&) = default;
};

// Keys in field order.
nlohmann::ordered_json to_json(const CovPropertyValue& value);
nlohmann::ordered_json to_json(const CovNotification& notification);
nlohmann::ordered_json to_json(const CovSubscriptionInfo& info);

// ---- frames ----------------------------------------------------------------------------------

// The SubscribeCOV datagram (0x81 0x0A len, 0x01 0x04, 0x02 0x05 id 0x05, service data) with
// the given invoke id; with neither flag nor lifetime it is a cancellation. InvalidConfig
// "Unknown object type: {}" for a name object_type_from_str does not know, and for an instance
// above 4194303, which no object identifier can carry.
Outcome<bacnet::Bytes> build_cov_frame(std::uint8_t invoke_id, std::uint32_t subscriber_process_id,
                                       std::string_view object_type, std::uint32_t object_instance,
                                       std::optional<bool> issue_confirmed_notifications,
                                       std::optional<std::uint32_t> lifetime);
// Takes the next subscription invoke id (first 10); a lifetime of 0 is sent as none.
Outcome<bacnet::Bytes> build_subscribe_cov_frame(std::uint32_t subscriber_process_id, std::string_view object_type,
                                                 std::uint32_t object_instance, bool confirmed, std::uint32_t lifetime);
// Takes the next cancellation invoke id (first 50).
Outcome<bacnet::Bytes> build_cancel_cov_frame(std::uint32_t subscriber_process_id, std::string_view object_type,
                                              std::uint32_t object_instance);

// ---- parsing ---------------------------------------------------------------------------------

// A BACnet/IP datagram carrying a Confirmed- or UnconfirmedCOVNotification (its BVLC length at
// most the datagram's), decoded; nothing for every other datagram.
std::optional<CovNotification> parse_cov_packet(bacnet::ByteSpan datagram);
// The service data of a notification, walked leniently; nothing unless it is well formed and
// holds at least one value that decodes.
std::optional<CovNotification> parse_cov_notification(bacnet::ByteSpan service_data);

// ---- the listener ----------------------------------------------------------------------------

// What the listener sees of the application. Each function is called from the listener's thread
// and must not wait: the two try_ functions give nothing when their lock is busy.
struct ListenerHooks {
  // Checked at the top of every pass and again before each send and each emission.
  std::function<bool()> keep_running;
  // The listener found no port; it ends right after.
  std::function<void()> bind_failed;
  // The connected device, or nothing (not connected, or busy).
  std::function<std::optional<bacnet::Endpoint>()> try_target;
  // A copy of the wanted subscriptions, or nothing when busy.
  std::function<std::optional<std::vector<CovSubscriptionInfo>>()> try_wanted;
  // One decoded notification from the connected device, for a subscription this listener made.
  std::function<void(CovNotification)> emit;
};

// Binds 0.0.0.0:47808 (an ephemeral port when that fails; when both fail it writes
// "COV listener bind failed: {}" to standard error, calls bind_failed and ends), then subscribes,
// cancels and receives in passes of at most 250 ms until keep_running() is false. Only the
// connected device's notifications count, by the datagram's source address (a Forwarded-NPDU
// from elsewhere does not): each confirmed one is answered with a Simple-ACK, and those for
// subscriptions this listener made are emitted. Sends nothing when it ends. Blocking.
void run_listener(const ListenerHooks& hooks);

}  // namespace pq_bacnet::cov
