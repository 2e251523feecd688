// The answers of the services the simulated device serves, as APDUs; none means nothing is sent.
#pragma once

#include <optional>

#include <bacnet/apdu.hpp>
#include <bacnet/endpoint.hpp>

#include "server.hpp"

namespace pq_bacnet::device {

// I-Am for a Who-Is without range or with a range that holds the device.
std::optional<bacnet::Bytes> answer_who_is(const DeviceIdentity& device, bacnet::ByteSpan service_data);

// ReadProperty, ReadPropertyMultiple, WriteProperty and SubscribeCOV; a Reject for any other
// service and for a request that cannot be read. `subscriber` is who asked.
bacnet::Bytes answer_confirmed(DeviceState& state, const bacnet::Apdu& request, const bacnet::Endpoint& subscriber,
                               Clock::time_point now, const WriteCallback& on_write);

}  // namespace pq_bacnet::device
