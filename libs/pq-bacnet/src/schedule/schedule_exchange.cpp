/*
 * Builds the ReadProperty request for one property of a Schedule object and sends it through the
 * shared confirmed-request exchange, using the schedule row.
 */
#include "schedule/schedule_exchange.hpp"

#include <bacnet/object_id.hpp>
#include <bacnet/services/read_property.hpp>

#include "pq_bacnet/schedule.hpp"

namespace pq_bacnet::schedule {

using namespace std::chrono_literals;

// Not const, and the row holds its address, so every request sent with kScheduleRow draws its
// invoke id from this one counter.
exchange::InvokeCounter SCHED_INVOKE_ID{250};
const exchange::Row kScheduleRow{&SCHED_INVOKE_ID,
                                 6000ms,
                                 6000ms,
                                 true,
                                 "Schedule send ReadProperty: ",
                                 "Schedule recv: ",
                                 "BACnet ReadProperty timeout for schedule at "};

Outcome<bacnet::Bytes> send_read_property(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                          std::uint32_t instance, std::uint32_t property) {
  // The request names the Schedule object of `instance` and leaves the array index empty.
  auto request = bacnet::encode_read_property_request({{bacnet::object_type::schedule, instance}, property, {}});
  // An encoding failure is returned as a write_failed error, and nothing is sent.
  if (!request) return tv::unexpected(ProtocolError::write_failed("ReadProperty encode: " + request.error().message));
  return exchange::send_confirmed(kScheduleRow, socket, target,
                                  {bacnet::confirmed_service::read_property, *request, {}, {}});
}

}  // namespace pq_bacnet::schedule
