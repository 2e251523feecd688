// Where the simulated device may send an answer. A Forwarded-NPDU names its origin in its own
// octets, so whoever sends one could otherwise aim the device's answers at a third host, at a
// service on this host's loopback or at a group. The device is no BBMD, and a BBMD forwards only
// broadcasts: a forwarded request counts only when it is a Who-Is, and no answer goes where no
// single peer can have asked.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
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

// Whether an answer to a request that arrived from `from` may go to `to` (the request's origin),
// for a device bound on every address at `own_port`. Never to 0.0.0.0, a multicast or broadcast
// address, this host's own address at `own_port`, or a loopback address unless the request came
// over loopback. `host` is asked for every origin off loopback that its address alone does not
// refuse.
bool may_answer(const bacnet::Endpoint& to, const bacnet::Endpoint& from, std::uint16_t own_port,
                HostAddressCache& host, std::chrono::steady_clock::time_point now);

}  // namespace pq_bacnet::device
