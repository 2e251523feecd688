// Unwrapping received datagrams: which BVLC functions carry an APDU, the two length rules, and
// what comes out (the origin of a Forwarded-NPDU, the network header, the APDU's octets).
#include <gtest/gtest.h>

#include "bacnet/datagram.hpp"
#include "bacnet/endpoint.hpp"

namespace bacnet {
namespace {

// Who-Is, unconfirmed, without range.
const Bytes kApdu = {0x10, 0x08};

// An encoded network header followed by the two-octet Who-Is APDU, so every case checks for the
// same APDU.
Bytes npdu_with_apdu(const Npdu& header = Npdu{}) {
  Bytes out;
  EXPECT_TRUE(encode_npdu(out, header).has_value());
  out.insert(out.end(), kApdu.begin(), kApdu.end());
  return out;
}

// Dereferences the encode_bvlc result, so the function and NPDU given must be ones it accepts.
Bytes framed(BvlcFunction function, const Bytes& npdu) { return *encode_bvlc(function, npdu); }

// Each BVLC function that carries an NPDU is unwrapped under the exact length rule; only
// Forwarded-NPDU yields an origin address.
TEST(UnwrapDatagram, FunctionsThatCarryAnApdu) {
  const BipAddress origin{{192, 0, 2, 9}, 47809};
  const struct {
    const char* what;
    Bytes datagram;
    BvlcFunction function;
    std::optional<BipAddress> forwarded_from;
  } cases[] = {
      {"original unicast", framed(BvlcFunction::OriginalUnicastNpdu, npdu_with_apdu()),
       BvlcFunction::OriginalUnicastNpdu, std::nullopt},
      {"original broadcast", framed(BvlcFunction::OriginalBroadcastNpdu, npdu_with_apdu()),
       BvlcFunction::OriginalBroadcastNpdu, std::nullopt},
      {"distribute broadcast", framed(BvlcFunction::DistributeBroadcastToNetwork, npdu_with_apdu()),
       BvlcFunction::DistributeBroadcastToNetwork, std::nullopt},
      {"forwarded", *encode_forwarded_npdu(origin, npdu_with_apdu()), BvlcFunction::ForwardedNpdu, origin},
  };
  for (const auto& c : cases) {
    auto d = unwrap_datagram(c.datagram, BvlcLength::exact);
    ASSERT_TRUE(d) << c.what << ": " << d.error().message;
    EXPECT_EQ(d->function, c.function) << c.what;
    EXPECT_EQ(d->forwarded_from, c.forwarded_from) << c.what;
    // The peer is the node that sent the NPDU, not the BBMD that relayed it.
    const auto relay = Endpoint::ipv4(std::array<std::uint8_t, 4>{127, 0, 0, 7}, 47808);
    const auto peer = c.forwarded_from ? Endpoint::ipv4(origin.ip, origin.port) : relay;
    EXPECT_EQ(origin_of(d->forwarded_from, relay), peer) << c.what;
    EXPECT_EQ(Bytes(d->apdu.begin(), d->apdu.end()), kApdu) << c.what;
    // The APDU must be a view into the datagram that ends at its last octet, not a copy.
    EXPECT_EQ(d->apdu.data() + d->apdu.size(), c.datagram.data() + c.datagram.size()) << c.what;
  }
}

TEST(UnwrapDatagram, RoutingFieldsComeOutAndTheApduStartsAfterThem) {
  Npdu routed;
  routed.source = NetworkAddress{5, {0x0A, 0x0B}};
  // Network 0xFFFF with an empty address is the global broadcast destination, making the header
  // carry both source and destination fields plus a hop count.
  routed.destination = NetworkAddress{0xFFFF, {}};
  routed.hop_count = 7;
  const auto datagram = framed(BvlcFunction::OriginalUnicastNpdu, npdu_with_apdu(routed));
  auto d = unwrap_datagram(datagram, BvlcLength::exact);
  ASSERT_TRUE(d) << d.error().message;
  EXPECT_EQ(d->npdu.source, routed.source);
  EXPECT_EQ(d->npdu.hop_count, 7);
  EXPECT_EQ(Bytes(d->apdu.begin(), d->apdu.end()), kApdu);
}

// exact needs the BVLC length to equal the datagram size; at_most also accepts octets after that
// length; a length beyond the datagram fails both.
TEST(UnwrapDatagram, LengthRules) {
  const auto good = framed(BvlcFunction::OriginalUnicastNpdu, npdu_with_apdu());
  auto padded = good;
  padded.push_back(0xEE);  // octets beyond the BVLC length
  auto cut = good;
  cut.pop_back();  // BVLC length beyond the datagram
  const struct {
    const char* what;
    // References to good, padded and cut, which outlive the cases array.
    const Bytes& datagram;
    bool exact, at_most;
  } cases[] = {
      {"length equals datagram", good, true, true},
      {"datagram longer than its length", padded, false, true},
      {"datagram shorter than its length", cut, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(unwrap_datagram(c.datagram, BvlcLength::exact).has_value(), c.exact) << c.what;
    auto d = unwrap_datagram(c.datagram, BvlcLength::at_most);
    EXPECT_EQ(d.has_value(), c.at_most) << c.what;
    if (d) {
      // Under at_most the padding octet must not be counted as part of the APDU.
      EXPECT_EQ(Bytes(d->apdu.begin(), d->apdu.end()), kApdu) << c.what << ": the APDU ends at the length";
    }
  }
}

TEST(UnwrapDatagram, DatagramsWithoutAnApduAreRefused) {
  Npdu network_message;
  network_message.network_message_type = 0x00;  // Who-Is-Router-To-Network
  Bytes router_query;
  ASSERT_TRUE(encode_npdu(router_query, network_message));
  Bytes bare_npdu;
  ASSERT_TRUE(encode_npdu(bare_npdu, Npdu{}));
  auto version_2 = npdu_with_apdu();
  // The first NPDU octet is the network protocol version, so this turns a valid header into
  // version 2.
  version_2[0] = 0x02;
  const struct {
    const char* what;
    Bytes datagram;
  } cases[] = {
      {"empty", {}},
      {"not BACnet/IP", {0x82, 0x0A, 0x00, 0x06, 0x10, 0x08}},
      {"BVLC-Result", encode_bvlc_result(bvlc_result::successful)},
      {"Register-Foreign-Device", encode_register_foreign_device(300)},
      {"Forwarded-NPDU without its address", {0x81, 0x04, 0x00, 0x08, 192, 0, 2, 9}},
      {"network-layer message", framed(BvlcFunction::OriginalBroadcastNpdu, router_query)},
      {"network header only", framed(BvlcFunction::OriginalUnicastNpdu, bare_npdu)},
      {"network header version 2", framed(BvlcFunction::OriginalUnicastNpdu, version_2)},
  };
  // Each case must be refused under both length rules.
  for (const auto& c : cases) {
    EXPECT_FALSE(unwrap_datagram(c.datagram, BvlcLength::exact)) << c.what;
    EXPECT_FALSE(unwrap_datagram(c.datagram, BvlcLength::at_most)) << c.what;
  }
}

}  // namespace
}  // namespace bacnet
