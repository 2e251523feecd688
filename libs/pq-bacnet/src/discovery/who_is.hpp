// The steps of device discovery (who_is.cpp), each testable on its own.
#pragma once

#include <ifaddrs.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>

#include "pq_bacnet/discovery_types.hpp"

namespace pq_bacnet::discovery {

using Ipv4 = std::array<std::uint8_t, 4>;

// 81 0B 00 0C 01 20 FF FF 00 FF 10 08: a global Who-Is without range.
bacnet::Bytes who_is_datagram();

// The directed broadcast address of every broadcast-capable IPv4 entry (as the system reports
// it, first occurrence only), then 255.255.255.255.
std::vector<Ipv4> who_is_targets(const ifaddrs* interfaces);

// A device for an acceptable I-Am datagram, nothing for anything else. An I-Am relayed by a BBMD
// (Forwarded-NPDU) names the device that sent it, not the BBMD.
std::optional<types::BacnetDiscoveredDevice> parse_iam_response(bacnet::ByteSpan datagram,
                                                                const bacnet::Endpoint& from);

}  // namespace pq_bacnet::discovery
