// Where the simulated device may send an answer. A Forwarded-NPDU names its origin in its own
// octets, so whoever sends one could otherwise aim the device's answers at a third host, at a
// service on this host's loopback or at a group. The device is no BBMD, and a BBMD forwards only
// broadcasts: a forwarded request counts only when it is a Who-Is, and no answer goes where no
// single peer can have asked.
#pragma once

#include <cstdint>
#include <vector>

#include <bacnet/endpoint.hpp>

namespace pq_bacnet::device {

// This host's IPv4 addresses and their directed broadcasts, in host order.
struct HostAddresses {
  std::vector<std::uint32_t> own;
  std::vector<std::uint32_t> broadcast;
};
// From the interface list; none where it cannot be read.
HostAddresses host_addresses();
using HostLookup = HostAddresses (*)();

// Whether an answer to a request that arrived from `from` may go to `to` (the request's origin),
// for a device bound on every address at `own_port`. Never to 0.0.0.0, a multicast or broadcast
// address, this host's own address at `own_port`, or a loopback address unless the request came
// over loopback. `host` is asked only for a forwarded origin or an origin at `own_port`, so a
// plain request costs no lookup.
bool may_answer(const bacnet::Endpoint& to, const bacnet::Endpoint& from, std::uint16_t own_port,
                HostLookup host = host_addresses);

}  // namespace pq_bacnet::device
