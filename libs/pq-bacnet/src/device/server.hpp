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
#include "subscriptions.hpp"

namespace pq_bacnet::device {

// Everything a request may read or change; owned by the device's thread.
struct DeviceState {
  DeviceIdentity identity;
  std::vector<SimObj> points;
  SubscriptionTable subscriptions;
};

struct Reply {
  bacnet::Bytes datagram;
  bacnet::Endpoint to;  // the source, or a Forwarded-NPDU's origin
};

// A WriteProperty that sets a point calls `on_write` with its key and new value.
std::optional<Reply> handle_datagram(DeviceState& state, bacnet::ByteSpan datagram, const bacnet::Endpoint& source,
                                     Clock::time_point now, const WriteCallback& on_write);

// As handle_datagram, with the answer built in `out` (what it held is replaced, its capacity
// kept, so the device's thread answers from one buffer); gives where it goes.
std::optional<bacnet::Endpoint> answer_datagram(DeviceState& state, bacnet::ByteSpan datagram,
                                                const bacnet::Endpoint& source, Clock::time_point now,
                                                const WriteCallback& on_write, bacnet::Bytes& out);

}  // namespace pq_bacnet::device
