// A received datagram read as a COV notification, with what the listener needs besides the
// notification itself: whether and how to acknowledge it, and who sent it.
#pragma once

#include <cstdint>
#include <optional>

#include <bacnet/bvlc.hpp>
#include <bacnet/error.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/object_id.hpp>

#include "pq_bacnet/cov.hpp"

namespace pq_bacnet::cov {

struct ReceivedNotification {
  CovNotification notification;
  bacnet::ObjectId monitored_object;                 // as numbers, for matching
  std::optional<std::uint8_t> confirmed_invoke_id;   // a ConfirmedCOVNotification: answer it
  std::optional<bacnet::BipAddress> forwarded_from;  // relayed by a BBMD: the device's own address
  std::optional<bacnet::NetworkAddress> source;      // came through a router: route the answer back
};

// parse_cov_packet, keeping the datagram's particulars.
std::optional<ReceivedNotification> read_notification_datagram(bacnet::ByteSpan datagram);

}  // namespace pq_bacnet::cov
