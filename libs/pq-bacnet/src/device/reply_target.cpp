/*
 * Decides whether an answer may leave for a given origin. host_addresses reads the interface list
 * into this host's addresses, directed broadcasts and subnets, and HostAddressCache rereads that
 * list at most once a second. may_answer first judges the origin by its address alone:
 * unspecified, broadcast, multicast, port 0 or loopback. Only after that does it check the origin
 * against the cached lists.
 */
#include "reply_target.hpp"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace pq_bacnet::device {

namespace {

struct Ipv4 {
  std::uint32_t address;  // host order
  std::uint16_t port;
  friend bool operator==(const Ipv4&, const Ipv4&) = default;
};

// Non-IPv4 endpoints give none; the address and port come back in host order.
std::optional<Ipv4> ipv4_of(const bacnet::Endpoint& e) {
  if (e.storage.ss_family != AF_INET) return std::nullopt;
  sockaddr_in a{};
  std::memcpy(&a, &e.storage, sizeof a);
  return Ipv4{ntohl(a.sin_addr.s_addr), ntohs(a.sin_port)};
}

constexpr std::uint32_t kOneAddress = 0xFFFFFFFF;  // a mask that holds one address

// These match 127/8 and 224/4 by their leading bits.
bool is_loopback(std::uint32_t a) { return (a >> 24) == 127; }
bool is_multicast(std::uint32_t a) { return (a >> 28) == 0xE; }

std::uint32_t host_order(const sockaddr* s) {
  sockaddr_in a{};
  std::memcpy(&a, s, sizeof a);
  return ntohl(a.sin_addr.s_addr);
}

struct IfaddrsFree {
  void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

bool holds(const std::vector<std::uint32_t>& list, std::uint32_t a) {
  return std::find(list.begin(), list.end(), a) != list.end();
}

}  // namespace

HostAddresses host_addresses() {
  HostAddresses host;
  ifaddrs* list = nullptr;
  // When the list cannot be read, every list stays empty, so no address counts as this host's own
  // or as a broadcast.
  if (::getifaddrs(&list) != 0) return host;
  const std::unique_ptr<ifaddrs, IfaddrsFree> owned(list);
  for (const ifaddrs* i = list; i; i = i->ifa_next) {
    if (!i->ifa_addr || i->ifa_addr->sa_family != AF_INET) continue;
    const std::uint32_t address = host_order(i->ifa_addr);
    host.own.push_back(address);
    if ((i->ifa_flags & IFF_BROADCAST) && i->ifa_broadaddr) host.broadcast.push_back(host_order(i->ifa_broadaddr));
    // An interface without a netmask counts as a single-address network.
    const std::uint32_t mask = i->ifa_netmask ? host_order(i->ifa_netmask) : kOneAddress;
    host.subnets.push_back({address & mask, mask});
    // A point-to-point peer gets its own single-address subnet.
    if ((i->ifa_flags & IFF_POINTOPOINT) && i->ifa_dstaddr)
      host.subnets.push_back({host_order(i->ifa_dstaddr), kOneAddress});
  }
  return host;
}

const HostAddresses& HostAddressCache::at(std::chrono::steady_clock::time_point now) {
  // A first call, or one a second or more after the last read, reads again: after a read at t, a
  // call at t + 999 ms reuses it and one at t + 1 s rereads.
  if (!read_at_ || now - *read_at_ >= std::chrono::seconds(1)) {
    addresses_ = lookup_();
    read_at_ = now;
  }
  return addresses_;
}

bool may_answer(const bacnet::Endpoint& to, const bacnet::Endpoint& from, std::uint16_t own_port,
                HostAddressCache& host, std::chrono::steady_clock::time_point now) {
  const auto target = ipv4_of(to);
  const auto sender = ipv4_of(from);
  if (!target || !sender) return to == from;  // the device's socket is IPv4: not met
  const std::uint32_t a = target->address;
  if (a == INADDR_ANY || a == INADDR_BROADCAST || is_multicast(a) || target->port == 0) return false;
  const bool from_loopback = is_loopback(sender->address);
  if (is_loopback(a)) return from_loopback && target->port != own_port;  // all 127/8 is this host
  // For a plain request too: a forged source can name a directed broadcast where the network
  // lets it through.
  const HostAddresses& addresses = host.at(now);
  if (holds(addresses.broadcast, a)) return false;
  const bool from_host = from_loopback || holds(addresses.own, sender->address);
  // A request counts as forwarded when its origin and sender differ in address or port.
  const bool forwarded = !(*target == *sender);
  if (forwarded && !from_host &&
      std::ranges::none_of(addresses.subnets, [&](const Subnet& n) { return n.holds(sender->address); }))
    return false;
  // An answer to this host's own address is refused unless the request came from this host, and
  // even then it may not go to the device's own port.
  if (holds(addresses.own, a)) return from_host && target->port != own_port;
  return true;
}

}  // namespace pq_bacnet::device
