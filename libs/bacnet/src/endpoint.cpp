/*
 * Parses, builds, formats and compares socket endpoints held in a sockaddr_storage. The from and
 * as templates copy a typed sockaddr into and out of that storage with memcpy rather than by
 * pointer casts. They also set `length` to the typed size. parse and the ipv4 builders produce
 * endpoints. address_text, to_string and port read family-specific fields back. origin_of picks
 * the address a message came from.
 */
#include "bacnet/endpoint.hpp"

#include <arpa/inet.h>

#include <charconv>
#include <cstring>

namespace bacnet {
namespace {

constexpr const char* kBadSyntax = "invalid socket address syntax";

// from_chars into uint16_t reports out-of-range past 65535, so no separate bound check is needed.
tv::TextResult<std::uint16_t> parse_port(std::string_view s) {
  std::uint16_t port = 0;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), port);
  // from_chars would also take a sign or stop early; only plain digits are a port.
  if (s.empty() || s.size() > 5 || s.front() < '0' || s.front() > '9' || ec != std::errc() ||
      end != s.data() + s.size())
    return tv::unexpected(std::string(kBadSyntax));
  return port;
}

template <class Address>
Endpoint from(const Address& a) {
  Endpoint e;
  std::memcpy(&e.storage, &a, sizeof a);
  e.length = sizeof a;
  return e;
}

template <class Address>
Address as(const Endpoint& e) {
  Address a{};
  std::memcpy(&a, &e.storage, sizeof a);
  return a;
}

}  // namespace

tv::TextResult<Endpoint> Endpoint::parse(std::string_view text) {
  if (!text.empty() && text.front() == '[') {
    const auto close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':')
      return tv::unexpected(std::string(kBadSyntax));
    const std::string host(text.substr(1, close - 1));
    auto port = parse_port(text.substr(close + 2));
    if (!port) return tv::unexpected(std::move(port.error()));
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(*port);
    if (inet_pton(AF_INET6, host.c_str(), &a.sin6_addr) != 1) return tv::unexpected(std::string(kBadSyntax));
    return from(a);
  }
  const auto colon = text.rfind(':');
  if (colon == std::string_view::npos) return tv::unexpected(std::string(kBadSyntax));
  const std::string host(text.substr(0, colon));
  auto port = parse_port(text.substr(colon + 1));
  if (!port) return tv::unexpected(std::move(port.error()));
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(*port);
  // inet_pton accepts only the dotted-decimal form with four parts, no host names.
  if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1) return tv::unexpected(std::string(kBadSyntax));
  return from(a);
}

Endpoint Endpoint::ipv4(std::uint32_t host_order_address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  a.sin_addr.s_addr = htonl(host_order_address);
  return from(a);
}

// The four bytes are already in network order: {192, 168, 0, 1} is 192.168.0.1.
Endpoint Endpoint::ipv4(const std::array<std::uint8_t, 4>& address, std::uint16_t port) {
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  std::memcpy(&a.sin_addr.s_addr, address.data(), address.size());  // network order is byte order
  return from(a);
}

// When a Forwarded-NPDU named its B/IP source, that address wins over the socket peer, which is
// the forwarding node.
Endpoint origin_of(const std::optional<BipAddress>& forwarded_from, const Endpoint& received_from) {
  return forwarded_from ? Endpoint::ipv4(forwarded_from->ip, forwarded_from->port) : received_from;
}

// Returns an empty string for families other than IPv4 and IPv6, since buf stays zeroed.
std::string Endpoint::address_text() const {
  char buf[INET6_ADDRSTRLEN] = {};
  if (storage.ss_family == AF_INET) {
    const auto a = as<sockaddr_in>(*this);
    inet_ntop(AF_INET, &a.sin_addr, buf, sizeof buf);
  } else if (storage.ss_family == AF_INET6) {
    const auto a = as<sockaddr_in6>(*this);
    inet_ntop(AF_INET6, &a.sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Built by appending into one string: GCC 12 at -O3 warns falsely (-Wrestrict) about the
// temporaries of `a + ":" + b`.
std::string Endpoint::to_string() const {
  const bool v6 = storage.ss_family == AF_INET6;
  if (!v6 && storage.ss_family != AF_INET) return "?";
  char port_text[8] = {};
  // A port has at most five digits, so eight chars always suffice and to_chars cannot fail.
  const auto end = std::to_chars(port_text, port_text + sizeof port_text, port()).ptr;
  std::string out;
  out.reserve(INET6_ADDRSTRLEN + sizeof port_text + 3);
  if (v6) out.push_back('[');
  out.append(address_text());
  if (v6) out.push_back(']');
  out.push_back(':');
  out.append(port_text, end);
  return out;
}

std::uint16_t Endpoint::port() const {
  if (storage.ss_family == AF_INET) return ntohs(as<sockaddr_in>(*this).sin_port);
  if (storage.ss_family == AF_INET6) return ntohs(as<sockaddr_in6>(*this).sin6_port);
  return 0;
}

// Only the port and address fields are compared (for IPv6 also flowinfo and scope id), so storage
// padding is ignored. Mixed or unknown families compare unequal.
bool operator==(const Endpoint& x, const Endpoint& y) {
  if (x.storage.ss_family != y.storage.ss_family) return false;
  if (x.storage.ss_family == AF_INET) {
    const auto a = as<sockaddr_in>(x), b = as<sockaddr_in>(y);
    return a.sin_port == b.sin_port && a.sin_addr.s_addr == b.sin_addr.s_addr;
  }
  if (x.storage.ss_family == AF_INET6) {
    const auto a = as<sockaddr_in6>(x), b = as<sockaddr_in6>(y);
    return a.sin6_port == b.sin6_port && std::memcmp(&a.sin6_addr, &b.sin6_addr, sizeof a.sin6_addr) == 0 &&
           a.sin6_flowinfo == b.sin6_flowinfo && a.sin6_scope_id == b.sin6_scope_id;
  }
  return false;
}

}  // namespace bacnet
