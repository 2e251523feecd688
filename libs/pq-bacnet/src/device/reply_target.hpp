// Where the simulated device may send an answer. A Forwarded-NPDU names its origin in its own
// octets, so whoever sends one could otherwise aim the device's answers at a third host, at a
// service on this host or at a group. The device is no BBMD, and a BBMD forwards only
// broadcasts: a forwarded request counts only when it is a Who-Is sent by a host on one of this
// host's subnets (where the BBMD that forwards a broadcast here sits), and no answer goes where
// no single peer can have asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <bacnet/endpoint.hpp>

namespace pq_bacnet::device {

// An IPv4 network of this host: the addresses whose bits under `mask` are `network`'s.
struct Subnet {
  std::uint32_t network;
  std::uint32_t mask;
  bool holds(std::uint32_t address) const { return (address & mask) == network; }
};

// This host's IPv4 addresses, their directed broadcasts and the networks they lie on (for a
// point-to-point link, its peer's address), in host order.
struct HostAddresses {
  std::vector<std::uint32_t> own;
  std::vector<std::uint32_t> broadcast;
  std::vector<Subnet> subnets;
};
// From the interface list; none where it cannot be read.
HostAddresses host_addresses();
using HostLookup = HostAddresses (*)();

// The host's addresses as read at most a second ago. Reading the interface list takes several
// times an answer's work, which every request would otherwise pay.
class HostAddressCache {
 public:
  HostAddressCache() = default;
  explicit HostAddressCache(HostLookup lookup) : lookup_(lookup) {}
  const HostAddresses& at(std::chrono::steady_clock::time_point now);

 private:
  HostLookup lookup_ = host_addresses;
  std::optional<std::chrono::steady_clock::time_point> read_at_;
  HostAddresses addresses_;
};

// Whether an answer to a request that arrived from `from` may go to `to` (the request's origin;
// another than `from` only for a forwarded one), for a device bound on every address at
// `own_port`. Never to 0.0.0.0, a multicast or broadcast address or the device itself; to this
// host's own addresses, loopback included, only when the request came from this host; and to a
// forwarded request's origin only when `from` lies on one of this host's subnets. `host` is asked
// for every origin off loopback that its address alone does not refuse.
bool may_answer(const bacnet::Endpoint& to, const bacnet::Endpoint& from, std::uint16_t own_port,
                HostAddressCache& host, std::chrono::steady_clock::time_point now);

}  // namespace pq_bacnet::device
