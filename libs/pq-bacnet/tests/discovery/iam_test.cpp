/*
 * Socket-free tests of the discovery pieces. They check the exact Who-Is bytes, run
 * `parse_iam_response` on I-Am frames built here and on altered or foreign frames, and check
 * `DeviceCollector` keeps one entry per instance up to its cap. They also run `who_is_targets`
 * over a hand-built interface list that stands in for getifaddrs.
 */
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <vector>

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/who_is.hpp>
#include <bacnet/tags.hpp>

#include "discovery/who_is.hpp"

namespace pq_bacnet::discovery {
namespace {

const bacnet::Endpoint kFrom = bacnet::Endpoint::ipv4(0x0AFA0002, 47808);  // 10.250.0.2

// `type` sets the object type of the I-Am's object id; the ObjectTypeNotExamined test passes 0 to
// show it is not checked.
bacnet::Bytes i_am_apdu(std::uint32_t instance, std::uint16_t vendor, std::uint32_t type = 8) {
  bacnet::Bytes apdu{0x10, 0x00};
  auto body = bacnet::encode_i_am({{type, instance}, 1476, bacnet::Segmentation::None, vendor});
  apdu.insert(apdu.end(), body->begin(), body->end());
  return apdu;
}

// The NPDU is encoded first, the APDU appended, and BVLC wraps both, by default as an original
// unicast.
bacnet::Bytes framed(const bacnet::Npdu& npdu, const bacnet::Bytes& apdu,
                     bacnet::BvlcFunction function = bacnet::BvlcFunction::OriginalUnicastNpdu) {
  bacnet::Bytes body;
  (void)bacnet::encode_npdu(body, npdu);
  body.insert(body.end(), apdu.begin(), apdu.end());
  return *bacnet::encode_bvlc(function, body);
}

bacnet::Bytes i_am(std::uint32_t instance, std::uint16_t vendor = 0) {
  return framed(bacnet::Npdu{}, i_am_apdu(instance, vendor));
}

TEST(WhoIs, DatagramBytes) {
  EXPECT_EQ(who_is_datagram(), (bacnet::Bytes{0x81, 0x0B, 0x00, 0x0C, 0x01, 0x20, 0xFF, 0xFF, 0x00, 0xFF, 0x10, 0x08}));
}

// The address and port come from the UDP sender; vendor 0 is named "ASHRAE". The fields a bare
// I-Am cannot supply stay empty.
TEST(ParseIAm, AcceptedDevice) {
  auto d = parse_iam_response(i_am(1234, 0), kFrom);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->device_instance, 1234u);
  EXPECT_EQ(d->ip, "10.250.0.2");
  EXPECT_EQ(d->port, 47808);
  EXPECT_EQ(d->vendor_name, "ASHRAE");
  EXPECT_FALSE(d->model_name || d->firmware_version || d->object_list_count);
}

TEST(ParseIAm, VendorNames) {
  EXPECT_EQ(parse_iam_response(i_am(1, 2), kFrom).value().vendor_name, "The Trane Company");
  EXPECT_EQ(parse_iam_response(i_am(1, 65000), kFrom).value().vendor_name, "Unknown");
}

TEST(ParseIAm, ObjectTypeNotExamined) {
  auto d = parse_iam_response(framed(bacnet::Npdu{}, i_am_apdu(77, 0, 0)), kFrom);
  ASSERT_TRUE(d);
  EXPECT_EQ(d.value().device_instance, 77u);
}

// A source network in the NPDU does not change the reported address; it stays the UDP sender's.
TEST(ParseIAm, FromBehindARouterIsAccepted) {
  bacnet::Npdu routed;
  routed.source = bacnet::NetworkAddress{5, {0x0A}};
  auto d = parse_iam_response(framed(routed, i_am_apdu(9, 0)), kFrom);
  ASSERT_TRUE(d);
  EXPECT_EQ(d.value().ip, "10.250.0.2");
}

TEST(ParseIAm, RelayedByABbmdNamesTheDeviceThatSentIt) {
  bacnet::Bytes npdu_and_apdu;
  (void)bacnet::encode_npdu(npdu_and_apdu, bacnet::Npdu{});
  const auto apdu = i_am_apdu(1, 0);
  npdu_and_apdu.insert(npdu_and_apdu.end(), apdu.begin(), apdu.end());
  const auto forwarded = *bacnet::encode_forwarded_npdu({{10, 250, 0, 9}, 47809}, npdu_and_apdu);
  auto d = parse_iam_response(forwarded, kFrom);  // kFrom is the BBMD
  ASSERT_TRUE(d);
  EXPECT_EQ(d->device_instance, 1u);
  EXPECT_EQ(d->ip, "10.250.0.9");
  EXPECT_EQ(d->port, 47809);
  // Only nine octets are kept, and the BVLC length is rewritten to 9. The header is therefore
  // self-consistent, and the refusal comes from the shortened origin address alone.
  auto cut = forwarded;
  cut.resize(9);  // the origin address cut short
  cut[3] = 9;
  EXPECT_FALSE(parse_iam_response(cut, kFrom));
}

TEST(ParseIAm, RefusedDatagrams) {
  auto good = i_am(1);
  std::vector<std::pair<const char*, bacnet::Bytes>> refused;
  refused.push_back({"empty", {}});
  refused.push_back({"three bytes", {0x81, 0x0A, 0x00}});
  // Replaces one octet of a valid I-Am, so each refusal comes from a single change.
  auto patched = [&good](std::size_t at, std::uint8_t byte) {
    auto copy = good;
    if (at < copy.size()) copy[at] = byte;
    return copy;
  };
  refused.push_back({"not BACnet/IP", patched(0, 0x82)});
  // The extra trailing octet makes the datagram one longer than its BVLC length; `shorter` below
  // is the reverse case.
  auto longer = good;
  longer.push_back(0);
  refused.push_back({"BVLC length one short", longer});
  auto shorter = good;
  shorter.pop_back();
  refused.push_back({"BVLC length one long", shorter});
  refused.push_back({"own Who-Is", who_is_datagram()});
  refused.push_back({"NPDU version 2", patched(4, 0x02)});
  // Segmentation 4 is out of range.
  bacnet::Bytes seg4{0x10, 0x00};
  (void)bacnet::encode_object_id(seg4, {8, 1});
  bacnet::encode_unsigned(seg4, 1476);
  bacnet::encode_enumerated(seg4, 4);
  bacnet::encode_unsigned(seg4, 0);
  refused.push_back({"segmentation 4", framed(bacnet::Npdu{}, seg4)});
  auto seg3 = seg4;
  seg3[seg3.size() - 3] = 3;  // the Enumerated content octet
  ASSERT_TRUE(parse_iam_response(framed(bacnet::Npdu{}, seg3), kFrom)) << "segmentation 3 is accepted";
  refused.push_back({"I-Have", framed(bacnet::Npdu{}, bacnet::Bytes{0x10, 0x01})});
  refused.push_back({"I-Am without parameters", framed(bacnet::Npdu{}, bacnet::Bytes{0x10, 0x00})});
  refused.push_back({"confirmed PDU", framed(bacnet::Npdu{}, bacnet::Bytes{0x00, 0x00, 0x01, 0x00})});
  for (const auto& [what, datagram] : refused) EXPECT_FALSE(parse_iam_response(datagram, kFrom)) << what;
}

TEST(ParseIAm, TruncatedInputsNeverReadPastTheEnd) {
  const auto good = i_am(4194303, 260);
  // Every prefix shorter than the whole frame is tried. Once four octets exist, the BVLC length is
  // set to the prefix length, so n = 10 writes 00 0A; the length check passes, and the parser must
  // catch the cut deeper in.
  for (std::size_t n = 0; n < good.size(); ++n) {
    bacnet::Bytes cut(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n));
    if (cut.size() >= 4) {
      cut[2] = static_cast<std::uint8_t>(n >> 8);
      cut[3] = static_cast<std::uint8_t>(n);
    }
    EXPECT_FALSE(parse_iam_response(cut, kFrom)) << n;
  }
}

types::BacnetDiscoveredDevice heard(std::uint32_t instance, std::string ip) {
  return {instance, std::move(ip), 47808, "ASHRAE", {}, {}, {}};
}

TEST(DeviceCollector, FirstHeardPerInstance) {
  DeviceCollector c;
  EXPECT_TRUE(c.add(heard(7, "10.250.0.2")));
  EXPECT_TRUE(c.add(heard(3, "10.250.0.3")));
  // A later answer for a known instance is refused and leaves the first address in place.
  EXPECT_FALSE(c.add(heard(7, "10.250.0.4")));  // same instance from elsewhere: the first stays
  EXPECT_EQ(std::move(c).take(),
            (std::vector<types::BacnetDiscoveredDevice>{heard(7, "10.250.0.2"), heard(3, "10.250.0.3")}));
}

TEST(DeviceCollector, StopsAtTenThousandAndSaysSoOnce) {
  DeviceCollector c;
  // Multiples of 7 give 10000 distinct instances, from 0 up to 69993.
  for (std::uint32_t i = 0; i < DeviceCollector::kMaxDevices; ++i) ASSERT_TRUE(c.add(heard(i * 7, "10.250.0.2")));
  ::testing::internal::CaptureStderr();
  const bool more = c.add(heard(1, "10.250.0.3"));
  const bool again = c.add(heard(2, "10.250.0.3"));
  // Once full, even a known instance is refused, and the stderr line appears only once across the
  // three calls.
  const bool known = c.add(heard(0, "10.250.0.3"));
  const auto said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(more || again || known);
  EXPECT_EQ(said, "BACnet discovery keeps at most 10000 devices; further I-Am answers are dropped\n");
  const auto devices = std::move(c).take();
  ASSERT_EQ(devices.size(), 10'000u);
  EXPECT_EQ(devices.front(), heard(0, "10.250.0.2"));
  EXPECT_EQ(devices.back(), heard(9'999 * 7, "10.250.0.2"));
}

// A hand-made interface list, as getifaddrs gives it.
class Interfaces {
 public:
  // Deques keep element addresses stable as they grow, so the pointers stored in `ifaddrs` stay
  // valid. Each entry takes two `sockaddr_in` slots even when it is IPv6 or has no broadcast
  // address.
  void add(const char* address, unsigned flags, const char* broadcast, int family = AF_INET) {
    auto& e = entries_.emplace_back();
    auto& addr = addrs_.emplace_back();
    auto& bcast = addrs_.emplace_back();
    if (family == AF_INET) {
      addr.sin_family = AF_INET;
      ::inet_pton(AF_INET, address, &addr.sin_addr);
      e.ifa_addr = reinterpret_cast<sockaddr*>(&addr);
    } else {
      auto& a6 = addrs6_.emplace_back();
      a6.sin6_family = AF_INET6;
      e.ifa_addr = reinterpret_cast<sockaddr*>(&a6);
    }
    e.ifa_flags = flags;
    if (broadcast) {
      bcast.sin_family = AF_INET;
      ::inet_pton(AF_INET, broadcast, &bcast.sin_addr);
      e.ifa_broadaddr = reinterpret_cast<sockaddr*>(&bcast);
    }
  }
  const ifaddrs* list() {
    // Entries are linked only when the list is requested. The last `ifa_next` stays null from
    // value-initialisation, so nullptr comes back only when no entries exist.
    for (std::size_t i = 0; i + 1 < entries_.size(); ++i) entries_[i].ifa_next = &entries_[i + 1];
    return entries_.empty() ? nullptr : &entries_.front();
  }

 private:
  std::deque<ifaddrs> entries_;
  std::deque<sockaddr_in> addrs_;
  std::deque<sockaddr_in6> addrs6_;
};

TEST(WhoIsTargets, BroadcastAddressesThenLimitedBroadcast) {
  Interfaces i;
  i.add("127.0.0.1", IFF_UP | IFF_LOOPBACK, nullptr);
  i.add("10.250.0.1", IFF_UP | IFF_BROADCAST, "10.250.0.255");
  i.add("10.250.0.7", IFF_UP | IFF_BROADCAST, "10.250.0.255");  // same broadcast: one target
  i.add("10.251.0.1", IFF_BROADCAST, "10.251.0.255");           // down still counts
  i.add("10.252.0.1", IFF_UP, "10.252.0.255");                  // no broadcast flag
  i.add("", IFF_UP | IFF_BROADCAST, nullptr, AF_INET6);
  i.add("10.253.0.1", IFF_UP | IFF_BROADCAST, nullptr);  // flag but no address
  // Loopback, no-broadcast-flag, IPv6 and missing-address entries are skipped. A shared broadcast
  // appears once, a down interface still counts, and the limited broadcast comes last.
  EXPECT_EQ(who_is_targets(i.list()), (std::vector<Ipv4>{{10, 250, 0, 255}, {10, 251, 0, 255}, {255, 255, 255, 255}}));
}

TEST(WhoIsTargets, WithoutInterfacesOnlyLimitedBroadcast) {
  EXPECT_EQ(who_is_targets(nullptr), (std::vector<Ipv4>{{255, 255, 255, 255}}));
  Interfaces i;
  i.add("10.1.1.1", IFF_UP | IFF_BROADCAST, "255.255.255.255");
  EXPECT_EQ(who_is_targets(i.list()), (std::vector<Ipv4>{{255, 255, 255, 255}}));
}

}  // namespace
}  // namespace pq_bacnet::discovery
