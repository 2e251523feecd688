// The answers of the services the simulated device serves, each an APDU appended to the frame
// being built.
#pragma once

#include <bacnet/apdu.hpp>
#include <bacnet/endpoint.hpp>

#include "server.hpp"

namespace pq_bacnet::device {

// I-Am for a Who-Is without range or with a range that holds the device; false, with nothing
// appended, when nothing is sent.
bool answer_who_is(const DeviceIdentity& device, bacnet::ByteSpan service_data, bacnet::Bytes& out);

// ReadProperty, ReadPropertyMultiple, WriteProperty and SubscribeCOV; a Reject for any other
// service and for a request that cannot be read. `subscriber` is who asked.
void answer_confirmed(DeviceState& state, const bacnet::Apdu& request, const bacnet::Endpoint& subscriber,
                      Clock::time_point now, const WriteCallback& on_write, bacnet::Bytes& out);

}  // namespace pq_bacnet::device
