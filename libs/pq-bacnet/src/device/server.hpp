// The simulated device's request handling: one received datagram and its source in, at most
// one answer out. No socket is involved, so the device's thread, the tests and the fuzzer all
// call the same function.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>

#include "points.hpp"
#include "pq_bacnet/device.hpp"
#include "property_values.hpp"
#include "reply_target.hpp"
#include "subscriptions.hpp"

namespace pq_bacnet::device {

// Everything a request may read or change; owned by the device's thread.
struct DeviceState {
  DeviceIdentity identity;
  std::vector<SimObj> points;
  SubscriptionTable subscriptions;
  std::uint16_t port = 0;  // bound on every IPv4 address
  HostAddressCache host{};
};

struct Reply {
  bacnet::Bytes datagram;
  bacnet::Endpoint to;  // the source, or a forwarded Who-Is's origin
};

// A WriteProperty that sets a point calls `on_write` with its key and new value. A request
// inside a Forwarded-NPDU counts only when it is a Who-Is, and one whose answer may not go to
// its origin (may_answer) is dropped unread.
std::optional<Reply> handle_datagram(DeviceState& state, bacnet::ByteSpan datagram, const bacnet::Endpoint& source,
                                     Clock::time_point now, const WriteCallback& on_write);

// As handle_datagram, with the answer built in `out` (what it held is replaced, its capacity
// kept, so the device's thread answers from one buffer); gives where it goes.
std::optional<bacnet::Endpoint> answer_datagram(DeviceState& state, bacnet::ByteSpan datagram,
                                                const bacnet::Endpoint& source, Clock::time_point now,
                                                const WriteCallback& on_write, bacnet::Bytes& out);

}  // namespace pq_bacnet::device
