// A received BACnet/IP datagram taken apart: BVLC, network header, APDU. The one filter every
// receiver puts its datagrams through before it looks at the APDU.
//
//   auto d = bacnet::unwrap_datagram(ByteSpan(buffer.data(), got->size), bacnet::BvlcLength::exact);
//   if (!d) continue;                                  // not a BACnet/IP datagram with an APDU
//   const auto reply_to = bacnet::origin_of(d->forwarded_from, got->from);  // endpoint.hpp, datalink
//   auto apdu = bacnet::decode_apdu(d->apdu);
#pragma once

#include <optional>

#include "bacnet/bvlc.hpp"
#include "bacnet/error.hpp"
#include "bacnet/npdu.hpp"

namespace bacnet {

// How the BVLC length field must relate to the number of octets received.
enum class BvlcLength {
  exact,    // equal: anything else is cut short or padded
  at_most,  // at most the datagram; octets beyond it are ignored
};

struct Datagram {
  BvlcFunction function = BvlcFunction::OriginalUnicastNpdu;
  // Forwarded-NPDU: the B/IP address of the node that sent the NPDU (the datagram itself
  // comes from the BBMD that relayed it).
  std::optional<BipAddress> forwarded_from;
  Npdu npdu;      // the network header, routing fields included
  ByteSpan apdu;  // the rest up to the BVLC length; points into the datagram
};

// Accepts Original-Unicast-NPDU, Original-Broadcast-NPDU, Distribute-Broadcast-To-Network and
// Forwarded-NPDU carrying an APDU. Fails on every other datagram: no 0x81, a length that breaks
// `rule`, another BVLC function, a network header that cannot be read, a network-layer message
// (it has no APDU) or an empty APDU. Reads only inside `datagram`.
Result<Datagram> unwrap_datagram(ByteSpan datagram, BvlcLength rule);

}  // namespace bacnet
