// The steps of device discovery (who_is.cpp), each testable on its own.
#pragma once

#include <ifaddrs.h>

#include <array>
#include <cstdint>
#include <optional>
#include <unordered_set>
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

// The devices of one discovery: one per device instance, first heard first. A flood of I-Ams
// must neither grow the list without end nor slow each datagram down, so instances are looked up
// by hash and the list stops at kMaxDevices; the first device beyond it is reported once on
// standard error.
class DeviceCollector {
 public:
  static constexpr std::size_t kMaxDevices = 10'000;

  // False when the instance is listed already or the list is full.
  bool add(types::BacnetDiscoveredDevice device);
  const std::vector<types::BacnetDiscoveredDevice>& devices() const { return devices_; }
  std::vector<types::BacnetDiscoveredDevice> take() && { return std::move(devices_); }

 private:
  std::vector<types::BacnetDiscoveredDevice> devices_;
  std::unordered_set<std::uint32_t> instances_;
  bool reported_full_ = false;
};

}  // namespace pq_bacnet::discovery
