/*
 * Helpers that let device tests speak BACnet/IP either directly to `handle_datagram` or over a
 * loopback UDP socket. The frame builders stack an NPDU, then an APDU in the same buffer, then a
 * BVLC header around both. `Exchange` passes a datagram and its own clock to the shared
 * `DeviceState`, records each write the device reports, and checks the reply's header before
 * returning the APDU as hex. `LoopbackClient` does the same round trip through a real socket bound
 * to 127.0.0.1.
 */
#include "sim_frames.hpp"

#include <netinet/in.h>

#include <array>
#include <cstdio>
#include <cstdlib>

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/who_is.hpp>

#include "device/points.hpp"

namespace pq_bacnet::device::testing {

// Characters other than hex digits are skipped, so spaces may separate bytes; two nibbles make one
// byte, and a trailing odd nibble is dropped: "3 0C" gives {0x30}, and the C is lost.
bacnet::Bytes bytes_of(std::string_view hex) {
  bacnet::Bytes out;
  int nibbles = 0;
  std::uint8_t byte = 0;
  for (const char c : hex) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    if (v < 0) continue;
    byte = static_cast<std::uint8_t>((byte << 4) | v);
    if (++nibbles == 2) {
      out.push_back(byte);
      nibbles = 0;
      byte = 0;
    }
  }
  return out;
}

// Each byte becomes two uppercase digits, with a single space between bytes, so {0x30, 0x07} gives
// "30 07" and an empty span gives "".
std::string hex_of(bacnet::ByteSpan bytes) {
  std::string out;
  for (const auto b : bytes) {
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02X", b);
    if (!out.empty()) out += ' ';
    out += buf;
  }
  return out;
}

bacnet::Bytes confirmed_datagram(std::uint8_t invoke_id, std::uint8_t service, bacnet::ByteSpan data,
                                 std::uint8_t max_apdu_code) {
  // The APDU is appended to the same buffer after the expecting-reply NPDU, and the BVLC wraps
  // both; the encoder results are taken as succeeding.
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::npdu_expecting_reply());
  bacnet::ConfirmedRequestOptions options;
  options.max_apdu_code = max_apdu_code;
  bacnet::encode_confirmed_request(npdu, invoke_id, service, data, options);
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

bacnet::Bytes read_property_datagram(std::uint8_t invoke_id, bacnet::ObjectId object, std::uint32_t property,
                                     std::optional<std::uint32_t> index) {
  const auto data = *bacnet::encode_read_property_request({object, property, index});
  return confirmed_datagram(invoke_id, bacnet::confirmed_service::read_property, data);
}

// With no range, both limits stay unset and the Who-Is asks every device; it goes out as a
// broadcast BVLC, unlike the unicast confirmed requests.
bacnet::Bytes who_is_datagram(std::optional<std::pair<std::uint32_t, std::uint32_t>> range) {
  bacnet::WhoIs w;
  if (range) {
    w.low_limit = range->first;
    w.high_limit = range->second;
  }
  bacnet::Bytes npdu;
  (void)bacnet::encode_npdu(npdu, bacnet::Npdu{});
  bacnet::encode_unconfirmed_request(npdu, bacnet::unconfirmed_service::who_is, *bacnet::encode_who_is(w));
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalBroadcastNpdu, npdu);
}

std::vector<SimPointDef> sample_points() {
  SimPointDef sat;
  sat.key = "sat";
  sat.label = "SupplyTemp";
  sat.object_type = "analogInput";
  sat.object_instance = 1;
  sat.base = 22.5;
  sat.variance = 2.0;
  sat.noise = 1.0;
  sat.period = 60000;
  sat.decimals = 1;
  sat.unit = "°C";
  SimPointDef fan;
  fan.key = "fan";
  fan.label = "Supply Fan";
  fan.object_type = "binaryValue";
  fan.object_instance = 2;
  fan.base = 1.0;
  fan.is_bool = true;
  fan.writable = true;
  return {sat, fan};
}

// The empty braces leave the rest of the device state value-initialised.
DeviceState sample_device() { return DeviceState{{100, 0}, make_points(sample_points()), {}}; }

std::string Exchange::apdu(bacnet::ByteSpan datagram, const bacnet::Endpoint& from) {
  // Each write the device reports is appended to `written` as a (key, value) pair, so a test can
  // check both the answer and its side effects.
  last = handle_datagram(state, datagram, from, now,
                         [this](const std::string& key, double value) { written.emplace_back(key, value); });
  if (!last) return "";
  // The total-length check reads octets 2 and 3 big-endian: a 10-octet reply must carry 00 0A
  // there. The six checked octets are then cut away, so only the APDU is returned.
  const bacnet::ByteSpan d = last->datagram;
  // Every answer: 81 0A, its own length, 01 00.
  if (d.size() < 6 || d[0] != 0x81 || d[1] != 0x0A || ((std::size_t{d[2]} << 8) | d[3]) != d.size() || d[4] != 0x01 ||
      d[5] != 0x00)
    return "bad frame: " + hex_of(d);
  return hex_of(d.subspan(6));
}

namespace {

// Port 0 lets the kernel choose a free port. A constructor has no way to report the failure, so
// the test aborts.
bacnet::UdpSocket loopback_socket() {
  auto s = bacnet::UdpSocket::bind(bacnet::Endpoint::ipv4(INADDR_LOOPBACK, 0));
  if (!s) std::abort();
  return std::move(*s);
}

}  // namespace

LoopbackClient::LoopbackClient() : socket_(loopback_socket()) {}

void LoopbackClient::send(std::uint16_t device_port, bacnet::ByteSpan datagram) {
  (void)socket_.send_to(bacnet::Endpoint::ipv4(INADDR_LOOPBACK, device_port), datagram);
}

std::string LoopbackClient::receive(std::uint16_t device_port, std::chrono::milliseconds wait) {
  const auto device = bacnet::Endpoint::ipv4(INADDR_LOOPBACK, device_port);
  const auto end = std::chrono::steady_clock::now() + wait;
  std::array<std::uint8_t, 1500> buffer{};
  while (true) {
    // The receive timeout is reset to whatever is left on each pass, so stray datagrams cannot
    // stretch the total wait beyond `wait`.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    (void)socket_.set_receive_timeout(left);
    auto r = socket_.receive(buffer);
    // Failed reads, empty results, datagrams from any other endpoint and ones too short for the
    // six header octets are all skipped, and the loop keeps waiting.
    if (!r || !*r || !((*r)->from == device) || (*r)->size < 6) continue;
    return hex_of(bacnet::ByteSpan(buffer.data(), (*r)->size).subspan(6));
  }
  return "";
}

// The socket is bound before `send`, so an answer that arrives before `receive` starts is queued
// and still read.
std::string LoopbackClient::ask(std::uint16_t device_port, bacnet::ByteSpan datagram, std::chrono::milliseconds wait) {
  send(device_port, datagram);
  return receive(device_port, wait);
}

}  // namespace pq_bacnet::device::testing
