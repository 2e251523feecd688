// The simulated device's side of the BACnet/IP frame: what a received datagram carries for it,
// and the frame every answer goes out in.
#pragma once

#include <optional>

#include <bacnet/bvlc.hpp>
#include <bacnet/error.hpp>

namespace pq_bacnet::device {

struct Unwrapped {
  bacnet::ByteSpan apdu;
  std::optional<bacnet::BipAddress> origin;  // a Forwarded-NPDU's original source
};

// The APDU of an Original-Unicast-, Original-Broadcast- or Forwarded-NPDU (BVLC length at most
// the datagram's). Nothing for other BVLC functions, network-layer messages, or a frame that
// cannot be read.
std::optional<Unwrapped> unwrap_datagram(bacnet::ByteSpan datagram);

// 0x81 0x0A length, 0x01 0x00, then the APDU.
bacnet::Result<bacnet::Bytes> wrap_apdu_unicast(bacnet::ByteSpan apdu);

}  // namespace pq_bacnet::device
