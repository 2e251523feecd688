// libFuzzer entry point: whole datagrams to the simulated device's request handling. It must
// never crash or read outside the datagram (the sanitizers watch), and whatever it answers must
// be a well-formed unicast frame no larger than a BACnet/IP APDU may be. The device's state
// carries over from input to input, and its clock advances, as on a device that runs.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <bacnet/npdu.hpp>

#include "device/server.hpp"

namespace {

using namespace pq_bacnet::device;

void check(bool ok) {
  if (!ok) std::abort();
}

DeviceState make_state() {
  std::vector<pq_bacnet::device::SimPointDef> defs(3);
  defs[0].key = "sat";
  defs[0].label = "Supply temperature";
  defs[0].object_type = "analogInput";
  defs[0].object_instance = 1;
  defs[0].unit = "°C";
  defs[1].key = "fan";
  defs[1].label = "Fan";
  defs[1].object_type = "binaryValue";
  defs[1].object_instance = 2;
  defs[1].is_bool = true;
  defs[2].key = "sp";
  defs[2].label = "Setpoint";
  defs[2].object_type = "analogValue";
  defs[2].object_instance = 4194303;
  return DeviceState{{100, 0}, make_points(defs), {}};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static DeviceState state = make_state();
  static Clock::time_point now = Clock::now();
  now += std::chrono::seconds(1);
  state.subscriptions.drop_expired(now);

  static const auto source = bacnet::Endpoint::ipv4(0x7F000001, 47809);
  auto reply = handle_datagram(state, bacnet::ByteSpan(data, size), source, now, nullptr);
  if (!reply) return 0;
  const auto& d = reply->datagram;
  check(d.size() > 6 && d[0] == 0x81 && d[1] == 0x0A);
  check(((std::size_t{d[2]} << 8) | d[3]) == d.size());
  // 01 00, or 01 20 and the router's network and MAC for a request that came through one.
  const auto npdu = bacnet::decode_npdu(bacnet::ByteSpan(d).subspan(4));
  check(npdu && (d[5] == 0x00 || d[5] == 0x20) && !npdu->source);
  check(d.size() - 4 - npdu->header_size <= 1476);
  check(state.subscriptions.entries().size() <= SubscriptionTable::kCapacity);
  return 0;
}
