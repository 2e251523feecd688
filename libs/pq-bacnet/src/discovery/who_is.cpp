// Who-Is broadcast and I-Am collection.
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

#include <bacnet/bvlc.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/who_is.hpp>
#include <bacnet/tables.hpp>
#include <bacnet/udp_socket.hpp>
#include <rt/spawn_blocking.hpp>

#include "joined.hpp"

#include "discovery/who_is.hpp"
#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/log.hpp"

namespace pq_bacnet::discovery {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Always sent to last, after the interfaces' own broadcast addresses.
constexpr Ipv4 kLimitedBroadcast{255, 255, 255, 255};
constexpr std::size_t kBufferSize = 1500;
// A short receive time-out lets the collection loop recheck the elapsed time about every 100 ms
// even when no datagram arrives.
constexpr auto kReadTimeout = 100ms;

std::string ipv4_text(const Ipv4& a) {
  return std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
}

// Lets a unique_ptr hand the getifaddrs list back to freeifaddrs.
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

bacnet::Bytes who_is_datagram() {
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::npdu_global_broadcast());  // cannot fail: no MAC
  // Unconfirmed-Request, Who-Is, no range.
  npdu.push_back(0x10);
  npdu.push_back(0x08);
  // Framed as an Original-Broadcast-NPDU, since it goes only to broadcast addresses; a framing
  // failure yields empty bytes.
  auto frame = bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalBroadcastNpdu, npdu);
  return frame ? std::move(*frame) : bacnet::Bytes{};
}

// Each IPv4 interface flagged for broadcast adds its broadcast address. Two interfaces sharing one
// address add it once, and the limited broadcast is added last. A null list gives only the limited
// broadcast.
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
  auto unwrapped = bacnet::unwrap_datagram(datagram, bacnet::BvlcLength::exact);
  if (!unwrapped) return std::nullopt;
  const auto apdu = unwrapped->apdu;
  // Only an APDU whose first two bytes are 0x10 0x00 goes on to decode_i_am, which reads from the
  // third byte.
  if (apdu.size() < 2 || apdu[0] != 0x10 || apdu[1] != 0x00) return std::nullopt;
  auto i_am = bacnet::decode_i_am(apdu.subspan(2));
  if (!i_am) return std::nullopt;

  // The reported address and port come from origin_of, which is given both the BVLC forwarded-from
  // field and the UDP sender.
  const auto sender = bacnet::origin_of(unwrapped->forwarded_from, from);
  types::BacnetDiscoveredDevice device;
  device.device_instance = i_am->device.instance;
  device.ip = sender.address_text();
  device.port = sender.port();
  // A vendor id missing from the table is shown as "Unknown".
  device.vendor_name = std::string(bacnet::vendor_name(i_am->vendor_id).value_or("Unknown"));
  return device;
}

// The first I-Am per instance wins and later ones return false. Once the collector is full,
// answers return false, and std::exchange lets only the first refusal print the warning.
bool DeviceCollector::add(types::BacnetDiscoveredDevice device) {
  if (instances_.contains(device.device_instance)) return false;
  if (devices_.size() >= kMaxDevices) {
    if (!std::exchange(reported_full_, true)) {
      std::fprintf(stderr, "BACnet discovery keeps at most %zu devices; further I-Am answers are dropped\n",
                   kMaxDevices);
      std::fflush(stderr);
    }
    return false;
  }
  instances_.insert(device.device_instance);
  devices_.push_back(std::move(device));
  return true;
}

Outcome<std::vector<types::BacnetDiscoveredDevice>> discover_devices_blocking(std::uint64_t timeout_secs) {
  const auto who_is = who_is_datagram();

  auto bound = bacnet::UdpSocket::bind_any_ipv4_or_ephemeral(bacnet::kBacnetIpPort);
  if (!bound) return tv::unexpected(ProtocolError::connection_failed("Socket bind: " + bound.error()));
  bacnet::UdpSocket socket = std::move(*bound);

  const auto local = socket.local_endpoint();
  log::write(log::Level::Info, "BACnet discovery socket bound to " +
                                   (local.length ? "Some(" + local.to_string() + ")" : std::string("None")));

  if (auto r = socket.set_broadcast(true); !r)
    return tv::unexpected(ProtocolError::connection_failed("set_broadcast: " + r.error()));
  if (auto r = socket.set_receive_timeout(kReadTimeout); !r)
    return tv::unexpected(ProtocolError::connection_failed("set_read_timeout: " + r.error()));
  // The I-Ams answering one Who-Is come at once; a buffer the kernel will not grant is no failure.
  (void)socket.set_receive_buffer(bacnet::kBurstReceiveBufferSize);

  std::vector<Ipv4> targets;
  {
    ifaddrs* list = nullptr;
    // On failure the list stays null, so only the limited broadcast is targeted; the unique_ptr
    // frees a non-null list at the end of this block, after the addresses have been copied out.
    if (::getifaddrs(&list) != 0) list = nullptr;
    const std::unique_ptr<ifaddrs, IfaddrsFree> owned(list);
    targets = who_is_targets(list);
  }
  log::write(log::Level::Info, "BACnet Who-Is targets: " + targets_text(targets));

  // A failed send is only logged, and the remaining targets still get the Who-Is.
  for (const auto& target : targets) {
    const auto to = bacnet::Endpoint::ipv4(target, bacnet::kBacnetIpPort);
    if (auto sent = socket.send_to(to, who_is); !sent)
      log::write(log::Level::Warn, "Who-Is send to " + ipv4_text(target) + " failed: " + sent.error());
  }

  DeviceCollector devices;
  std::array<std::uint8_t, kBufferSize> buffer{};
  const auto start = Clock::now();
  while (true) {
    // Elapsed time is truncated to whole seconds and checked before each receive. A timeout of 0
    // receives nothing, and a timeout of 3 ends within about 100 ms after 3 s.
    const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - start).count();
    if (static_cast<std::uint64_t>(elapsed) >= timeout_secs) break;
    auto received = socket.receive(buffer);
    // Receive errors and empty receptions just loop back to the time check.
    if (!received || !*received) continue;
    const auto& got = **received;
    // Only the bytes received are parsed, not the whole buffer.
    auto device = parse_iam_response(bacnet::ByteSpan(buffer.data(), got.size), got.from);
    if (!device) continue;
    devices.add(std::move(*device));
  }
  return std::move(devices).take();
}

asio::awaitable<Outcome<std::vector<types::BacnetDiscoveredDevice>>> discover_devices(rt::Runtime& runtime,
                                                                                      std::uint64_t timeout_secs) {
  co_return pq_bacnet::detail::joined(
      co_await rt::spawn_blocking(runtime, [timeout_secs] { return discover_devices_blocking(timeout_secs); }));
}

}  // namespace pq_bacnet::discovery
