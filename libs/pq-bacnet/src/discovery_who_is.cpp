// Who-Is broadcast and I-Am collection.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <memory>

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/who_is.hpp>
#include <bacnet/tables.hpp>
#include <rt/spawn_blocking.hpp>

#include "joined.hpp"

#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/log.hpp"
#include "pq_bacnet/socket.hpp"

namespace pq_bacnet::discovery {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr Ipv4 kLimitedBroadcast{255, 255, 255, 255};
constexpr std::size_t kBufferSize = 1500;
// Each receive waits at most this long, so the collection loop rechecks the elapsed time about ten
// times a second even when no datagram arrives.
constexpr auto kReadTimeout = 100ms;

std::string ipv4_text(const Ipv4& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// Gives the numeric address only, without the port. An endpoint of any other family gives an empty
// string because the buffer starts zeroed.
std::string ip_text(const bacnet::Endpoint& e) {
  char buf[INET6_ADDRSTRLEN] = {};
  if (e.storage.ss_family == AF_INET) {
    const auto* in = reinterpret_cast<const sockaddr_in*>(&e.storage);
    ::inet_ntop(AF_INET, &in->sin_addr, buf, sizeof buf);
  } else if (e.storage.ss_family == AF_INET6) {
    const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&e.storage);
    ::inet_ntop(AF_INET6, &in6->sin6_addr, buf, sizeof buf);
  }
  return buf;
}

// Packs the four octets high byte first, e.g. {10, 0, 0, 255} gives 0x0A0000FF, the form handed to
// bacnet::Endpoint::ipv4 below.
std::uint32_t host_order(const Ipv4& a) {
  return (std::uint32_t{a[0]} << 24) | (std::uint32_t{a[1]} << 16) | (std::uint32_t{a[2]} << 8) | a[3];
}

// Lets std::unique_ptr release a getifaddrs list.
struct IfaddrsFree {
  void operator()(ifaddrs* list) const { ::freeifaddrs(list); }
};

std::string targets_text(const std::vector<Ipv4>& targets) {
  std::string s = "[";
  for (std::size_t i = 0; i < targets.size(); ++i) {
    if (i) s += ", ";
    s += ipv4_text(targets[i]);
  }
  return s + "]";
}

}  // namespace

// When BVLC encoding fails, the result is an empty byte vector rather than an error.
bacnet::Bytes who_is_datagram() {
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::npdu_global_broadcast());  // cannot fail: no MAC
  // Unconfirmed-Request, Who-Is, no range.
  npdu.push_back(0x10);
  npdu.push_back(0x08);
  auto frame = bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalBroadcastNpdu, npdu);
  return frame ? std::move(*frame) : bacnet::Bytes{};
}

// Skips entries without an IPv4 address, without the broadcast flag or without an IPv4 broadcast
// address. Duplicates are dropped by a linear search, which keeps the system's order. A null list
// yields only the limited broadcast.
std::vector<Ipv4> who_is_targets(const ifaddrs* interfaces) {
  std::vector<Ipv4> targets;
  auto add = [&targets](const Ipv4& a) {
    if (std::find(targets.begin(), targets.end(), a) == targets.end()) targets.push_back(a);
  };
  for (const ifaddrs* ifa = interfaces; ifa; ifa = ifa->ifa_next) {
    if (!ifa->ifa_addr || ifa->ifa_addr->sa_family != AF_INET) continue;
    if (!(ifa->ifa_flags & IFF_BROADCAST)) continue;
    const sockaddr* broadcast = ifa->ifa_broadaddr;
    if (!broadcast || broadcast->sa_family != AF_INET) continue;
    const auto* in = reinterpret_cast<const sockaddr_in*>(broadcast);
    Ipv4 a{};
    std::memcpy(a.data(), &in->sin_addr.s_addr, 4);  // network order is byte order
    add(a);
  }
  add(kLimitedBroadcast);
  return targets;
}

std::optional<types::BacnetDiscoveredDevice> parse_iam_response(bacnet::ByteSpan datagram,
                                                                const bacnet::Endpoint& from) {
  if (datagram.size() < 4 || datagram[0] != bacnet::kBvlcType) return std::nullopt;
  // The BVLC length field, octets 2 and 3 big-endian, must equal the datagram's size; e.g. a
  // 25-octet datagram needs 00 19.
  if (((std::size_t{datagram[2]} << 8) | datagram[3]) != datagram.size()) return std::nullopt;
  // The network header is always read from byte 4, whatever the BVLC function.
  const auto npdu_bytes = datagram.subspan(4);
  auto npdu = bacnet::decode_npdu(npdu_bytes);
  // Network-layer messages carry no APDU and are refused.
  if (!npdu || npdu->network_message_type) return std::nullopt;
  const auto apdu = npdu_bytes.subspan(npdu->header_size);
  // The APDU must open with the two octets that begin an I-Am before decode_i_am reads its
  // parameters.
  if (apdu.size() < 2 || apdu[0] != 0x10 || apdu[1] != 0x00) return std::nullopt;
  auto i_am = bacnet::decode_i_am(apdu.subspan(2));
  if (!i_am) return std::nullopt;

  types::BacnetDiscoveredDevice device;
  device.device_instance = i_am->device.instance;
  device.ip = ip_text(from);
  device.port = from.port();
  // A vendor id absent from the library's table is reported as "Unknown".
  device.vendor_name = std::string(bacnet::vendor_name(i_am->vendor_id).value_or("Unknown"));
  return device;
}

// Runs for at least timeout_secs whole seconds on a steady clock; a zero timeout returns before
// any receive. Each device instance is kept once, in the order first heard.
Outcome<std::vector<types::BacnetDiscoveredDevice>> discover_devices_blocking(std::uint64_t timeout_secs) {
  const auto who_is = who_is_datagram();

  // Prefers the BACnet port; if that bind fails, the socket falls back to a port chosen by the
  // system.
  auto bound = net::UdpSocket::bind_any_ipv4(kBacnetPort);
  if (!bound) bound = net::UdpSocket::bind_any_ipv4(0);
  if (!bound) return tv::unexpected(ProtocolError::connection_failed("Socket bind: " + bound.error()));
  net::UdpSocket socket = std::move(*bound);

  const auto local = socket.local_endpoint();
  log::write(log::Level::Info, "BACnet discovery socket bound to " +
                                   (local.length ? "Some(" + local.to_string() + ")" : std::string("None")));

  // Without SO_BROADCAST, the system refuses the sends to broadcast addresses below.
  const int on = 1;
  if (::setsockopt(socket.native_handle(), SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0)
    return tv::unexpected(ProtocolError::connection_failed("set_broadcast: " + net::os_error_text(errno)));
  if (auto r = socket.set_receive_timeout(kReadTimeout); !r)
    return tv::unexpected(ProtocolError::connection_failed("set_read_timeout: " + r.error()));

  std::vector<Ipv4> targets;
  {
    ifaddrs* list = nullptr;
    // A getifaddrs failure leaves the list null, so the Who-Is still goes to 255.255.255.255. The
    // list is freed when the block ends, after the addresses have been copied out.
    if (::getifaddrs(&list) != 0) list = nullptr;
    const std::unique_ptr<ifaddrs, IfaddrsFree> owned(list);
    targets = who_is_targets(list);
  }
  log::write(log::Level::Info, "BACnet Who-Is targets: " + targets_text(targets));

  for (const auto& target : targets) {
    const auto to = bacnet::Endpoint::ipv4(host_order(target), kBacnetPort);
    // A failed send is only logged, so one unusable interface does not stop discovery through the
    // others.
    if (auto sent = socket.send_to(to, who_is); !sent)
      log::write(log::Level::Warn, "Who-Is send to " + ipv4_text(target) + " failed: " + sent.error());
  }

  std::vector<types::BacnetDiscoveredDevice> devices;
  std::array<std::uint8_t, kBufferSize> buffer{};
  const auto start = Clock::now();
  while (true) {
    // Elapsed time is truncated to whole seconds. With timeout_secs 2, the loop ends once 2.0 s
    // have passed, plus up to one read time-out.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    if (static_cast<std::uint64_t>(elapsed) >= timeout_secs) break;
    buffer.fill(0);
    auto received = socket.receive(buffer);
    // An error and a time-out with no datagram both go straight back to the time check.
    if (!received || !*received) continue;
    const auto& got = **received;
    auto device = parse_iam_response(bacnet::ByteSpan(buffer.data(), got.size), got.from);
    if (!device) continue;
    // A linear search on device instance. A repeated I-Am keeps the address heard first.
    const bool known = std::any_of(devices.begin(), devices.end(), [&](const auto& d) {
      return d.device_instance == device->device_instance;
    });
    if (!known) devices.push_back(std::move(*device));
  }
  return devices;
}

asio::awaitable<Outcome<std::vector<types::BacnetDiscoveredDevice>>> discover_devices(rt::Runtime& runtime,
                                                                                      std::uint64_t timeout_secs) {
  co_return pq_bacnet::detail::joined(
      co_await rt::spawn_blocking(runtime, [timeout_secs] { return discover_devices_blocking(timeout_secs); }));
}

}  // namespace pq_bacnet::discovery
