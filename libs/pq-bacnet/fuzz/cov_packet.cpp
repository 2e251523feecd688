// libFuzzer entry point: whole datagrams to the COV notification parser, as the listener hands
// them over, and the same octets as bare service data. It must never crash or read outside its
// input (the sanitizers watch); what it accepts has at least one value, a 22-bit instance and
// texts that are valid UTF-8, and both entry points agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include <bacnet/object_id.hpp>
#include <bacnet/values.hpp>

#include "cov/notification.hpp"

namespace {

using namespace pq_bacnet::cov;

void check(bool ok) {
  if (!ok) std::abort();
}

bool valid_utf8(const std::string& s) {
  const bacnet::ByteSpan bytes(reinterpret_cast<const std::uint8_t*>(s.data()), s.size());
  return bacnet::sanitize_utf8(bytes) == s;
}

void check_notification(const CovNotification& n) {
  check(!n.values.empty());
  check(n.monitored_object_instance <= bacnet::kMaxInstance);
  check(n.initiating_device_identifier <= bacnet::kMaxInstance);
  check(valid_utf8(n.monitored_object_type));
  for (const auto& v : n.values) check(valid_utf8(v.property_name) && valid_utf8(v.raw_value));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const bacnet::ByteSpan input(data, size);
  auto received = read_notification_datagram(input);
  auto packet = parse_cov_packet(input);
  check(received.has_value() == packet.has_value());
  if (received) {
    check_notification(received->notification);
    check(received->monitored_object.instance == received->notification.monitored_object_instance);
  }
  if (auto bare = parse_cov_notification(input)) check_notification(*bare);
  return 0;
}
