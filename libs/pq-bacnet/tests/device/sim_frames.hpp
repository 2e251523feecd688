// Requests to the simulated device and their answers as text, for tests that drive its request
// handling without a socket.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <bacnet/apdu.hpp>
#include <bacnet/error.hpp>
#include <bacnet/object_id.hpp>

#include <bacnet/udp_socket.hpp>
#include "device/server.hpp"

namespace pq_bacnet::device::testing {

// "30 07 0C" -> bytes, and back.
bacnet::Bytes bytes_of(std::string_view hex);
std::string hex_of(bacnet::ByteSpan bytes);

// A whole confirmed-request datagram (NPDU 0x01 0x04); `max_apdu_code` 5 takes 1476 octets.
bacnet::Bytes confirmed_datagram(std::uint8_t invoke_id, std::uint8_t service, bacnet::ByteSpan data,
                                 std::uint8_t max_apdu_code = 5);
bacnet::Bytes read_property_datagram(std::uint8_t invoke_id, bacnet::ObjectId object, std::uint32_t property,
                                     std::optional<std::uint32_t> index = std::nullopt);
bacnet::Bytes who_is_datagram(std::optional<std::pair<std::uint32_t, std::uint32_t>> range = std::nullopt);

// "sat" (Analog Input 1, "SupplyTemp", 22.5 °C, one decimal, varying) and "fan" (Binary
// Value 2, "Supply Fan", active, writable).
std::vector<SimPointDef> sample_points();
// Device 100, vendor 0, with the sample points.
DeviceState sample_device();

inline const bacnet::Endpoint kClient = bacnet::Endpoint::ipv4(0x7F000001, 50000);

// What the device answers: the APDU as hex text, "" when it sends nothing.
struct Exchange {
  explicit Exchange(DeviceState& s) : state(s) {}
  DeviceState& state;
  Clock::time_point now = Clock::now();
  std::vector<std::pair<std::string, double>> written;
  std::optional<Reply> last;

  std::string apdu(bacnet::ByteSpan datagram, const bacnet::Endpoint& from = kClient);
};

// A client socket on 127.0.0.1 that asks a device on a loopback port and waits, bounded, for
// the answer: the APDU as hex text, "" when none came.
class LoopbackClient {
 public:
  LoopbackClient();
  std::uint16_t port() const { return socket_.local_port(); }
  std::string ask(std::uint16_t device_port, bacnet::ByteSpan datagram,
                  std::chrono::milliseconds wait = std::chrono::milliseconds(2000));
  void send(std::uint16_t device_port, bacnet::ByteSpan datagram);
  // The next answer from the device, as ask() gives it.
  std::string receive(std::uint16_t device_port, std::chrono::milliseconds wait);

 private:
  bacnet::UdpSocket socket_;
};

}  // namespace pq_bacnet::device::testing
