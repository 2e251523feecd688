// The Device object's Object_List, read whole.
#include <algorithm>
#include <chrono>
#include <string>
#include <variant>

#include <bacnet/apdu.hpp>
#include <bacnet/property.hpp>
#include <bacnet/services/object_list.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/tables.hpp>
#include <rt/spawn_blocking.hpp>

#include "joined.hpp"

#include "discovery/object_list.hpp"
#include "exchange/exchange.hpp"
#include "exchange/refusal.hpp"
#include "pq_bacnet/discovery.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::discovery {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Caps every single request; the element-by-element read also clamps each element's deadline to
// this value, so no one ReadProperty waits past 5 s even when the overall budget has more left.
constexpr auto kRequestTimeout = 5000ms;
// 5 s for every request; the deadline text is replaced by "Request timeout" below.
const exchange::Row kObjectListRow{nullptr, kRequestTimeout, std::nullopt, false, "Send: ", "Recv: ", ""};

// Every failure becomes a read failure prefixed "Object list: "; a Timeout drops its own text for
// "Request timeout", while any other kind keeps its text.
ProtocolError list_error(const ProtocolError& e) {
  if (e.kind() == ProtocolError::Kind::Timeout) return ProtocolError::read_failed("Object list: Request timeout");
  return ProtocolError::read_failed("Object list: " + e.text());
}

// With the default null `refusal` the caller learns nothing about why a device declined; only the
// first, whole-list request passes one, to detect the too-large case.
Outcome<bacnet::Bytes> request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target, std::uint8_t service,
                               const bacnet::Bytes& service_request, std::uint8_t invoke_id,
                               std::optional<exchange::Refusal>* refusal = nullptr,
                               std::chrono::milliseconds deadline = kRequestTimeout) {
  return exchange::send_confirmed(kObjectListRow, socket, target, {service, service_request, invoke_id, deadline},
                                  refusal);
}

// Object_List[index] by ReadProperty within `deadline`: the element's one value.
Outcome<bacnet::Value> read_element(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                    std::uint32_t device_instance, std::uint32_t index, std::uint8_t invoke_id,
                                    std::chrono::milliseconds deadline) {
  const bacnet::ObjectId device{bacnet::object_type::device, device_instance};
  // Index 0 of a BACnet array is its length, and elements start at 1; read_by_elements relies on
  // this.
  auto encoded = bacnet::encode_read_property_request({device, bacnet::property::object_list, index});
  if (!encoded) return tv::unexpected(ProtocolError::read_failed("Object list: " + encoded.error().message));
  auto ack = request(socket, target, bacnet::confirmed_service::read_property, *encoded, invoke_id, nullptr, deadline);
  if (!ack) return tv::unexpected(list_error(ack.error()));
  auto decoded = bacnet::decode_read_property_ack(*ack);
  if (!decoded) return tv::unexpected(ProtocolError::read_failed("Object list: " + decoded.error().message));
  // The answer must echo the requested object, property and index and carry exactly one value;
  // anything else is refused rather than taken as this element.
  if (decoded->object != device || decoded->property != bacnet::property::object_list ||
      decoded->array_index != index || decoded->values.size() != 1)
    return tv::unexpected(ProtocolError::read_failed("Object list: answer for element " + std::to_string(index) +
                                                     " does not match the request"));
  return std::move(decoded->values.front());
}

// Whole seconds print as seconds, anything else as milliseconds: 120000 ms gives "120 s", 1500 ms
// gives "1500 ms". Index 0 means the count itself was being read.
ProtocolError out_of_time(const ElementReadLimits& limits, std::uint32_t index, std::uint64_t count) {
  const auto ms = limits.time.count();
  const std::string time = ms % 1000 == 0 ? std::to_string(ms / 1000) + " s" : std::to_string(ms) + " ms";
  const std::string where =
      index == 0 ? "at the count" : "at element " + std::to_string(index) + " of " + std::to_string(count);
  return ProtocolError::read_failed("Object list: not read element by element within " + time + " (" + where + ")");
}

// Element 0 (the count), then every element in turn, within `limits`.
Outcome<std::vector<bacnet::ObjectId>> read_by_elements(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                                        std::uint32_t device_instance,
                                                        const ElementReadLimits& limits) {
  // One deadline for the whole walk, shared by the count and every element, not renewed per
  // element.
  const auto end = Clock::now() + limits.time;
  std::uint64_t count = 0;
  // Element `index` within the time left; the text of the time bound once that has run out.
  auto element = [&](std::uint32_t index, std::uint8_t invoke_id) -> Outcome<bacnet::Value> {
    // Rounded up, so a remainder of 0.3 ms counts as 1 ms and still allows a try; 3.2 s left gives
    // a 3200 ms deadline, 7 s left gives 5000 ms after the clamp below.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - Clock::now());
    if (left <= 0ms) return tv::unexpected(out_of_time(limits, index, count));
    auto value = read_element(socket, target, device_instance, index, invoke_id, std::min(left, kRequestTimeout));
    // A failure that lands after the overall deadline is reported as the time bound, not as the
    // request's own error, because the clamped deadline is what cut it short.
    if (!value && Clock::now() >= end) return tv::unexpected(out_of_time(limits, index, count));
    return value;
  };

  // The count uses invoke id 2 and element i uses (2 + i) modulo 256, as the uint8_t wraps past
  // 255.
  std::uint8_t invoke_id = kObjectListInvokeId;
  auto count_value = element(0, ++invoke_id);
  if (!count_value) return tv::unexpected(std::move(count_value.error()));
  const auto* reported = std::get_if<std::uint64_t>(&*count_value);
  // The count must be an unsigned value that fits in 32 bits, because element indices are passed
  // as uint32_t.
  if (!reported || *reported > 0xFFFFFFFFu)
    return tv::unexpected(ProtocolError::read_failed("Object list: element 0 is not a count"));
  count = *reported;
  // Checked before any element is read, so an oversized list costs one request: with the default
  // limit of 65535, a reported 70000 is refused at once.
  if (count > limits.max_count)
    return tv::unexpected(ProtocolError::read_failed("Object list: the device reports " + std::to_string(count) +
                                                     " objects, more than the " + std::to_string(limits.max_count) +
                                                     " read one by one"));

  std::vector<bacnet::ObjectId> ids;
  ids.reserve(static_cast<std::size_t>(count));
  // Elements 1 to count in order; the first failing or non-identifier element ends the read, and
  // what was already gathered is discarded.
  for (std::uint64_t i = 1; i <= count; ++i) {
    auto value = element(static_cast<std::uint32_t>(i), ++invoke_id);
    if (!value) return tv::unexpected(std::move(value.error()));
    const auto* id = std::get_if<bacnet::ObjectId>(&*value);
    if (!id)
      return tv::unexpected(
          ProtocolError::read_failed("Object list: element " + std::to_string(i) + " is not an object identifier"));
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace

std::vector<types::BacnetObjectInfo> object_infos(std::span<const bacnet::ObjectId> ids) {
  std::vector<types::BacnetObjectInfo> infos;
  infos.reserve(ids.size());
  for (const auto& id : ids) {
    // Every Device entry is skipped, including the device's own; the other entries keep their
    // Object_List order and leave the last field empty.
    if (id.type == bacnet::object_type::device) continue;
    infos.push_back({helpers::object_type_to_string(id.type), id.instance, std::nullopt});
  }
  return infos;
}

Outcome<std::vector<types::BacnetObjectInfo>> browse_objects_blocking(const bacnet::Endpoint& target,
                                                                      std::uint32_t device_instance) {
  // The default limits: at most 65535 elements within 120 s.
  return browse_objects_blocking(target, device_instance, ElementReadLimits{});
}

Outcome<std::vector<types::BacnetObjectInfo>> browse_objects_blocking(const bacnet::Endpoint& target,
                                                                      std::uint32_t device_instance,
                                                                      const ElementReadLimits& limits) {
  // Port 0 lets the OS choose a port, so each browse has its own socket, which the fallback read
  // reuses.
  auto bound = bacnet::UdpSocket::bind_any_ipv4(0);
  if (!bound) return tv::unexpected(ProtocolError::connection_failed("BACnet client: " + bound.error()));
  bacnet::UdpSocket socket = std::move(*bound);
  if (auto r = socket.set_receive_timeout(5s); !r)
    return tv::unexpected(ProtocolError::connection_failed("BACnet client: " + r.error()));

  auto encoded = bacnet::encode_object_list_request(device_instance);
  if (!encoded) return tv::unexpected(ProtocolError::read_failed("Object list: " + encoded.error().message));
  std::optional<exchange::Refusal> refusal;
  // First attempt: the whole list in one ReadPropertyMultiple with invoke id 1; `refusal` records
  // how the device declined, if it did.
  auto ack = request(socket, target, bacnet::confirmed_service::read_property_multiple, *encoded, kObjectListInvokeId,
                     &refusal);

  std::vector<bacnet::ObjectId> ids;
  if (ack) {
    auto decoded = bacnet::decode_object_list_rpm_ack(*ack);
    if (!decoded) return tv::unexpected(ProtocolError::read_failed("Object list: " + decoded.error().message));
    ids = std::move(*decoded);
  } else if (exchange::refused_as_too_large(refusal)) {
    auto read = read_by_elements(socket, target, device_instance, limits);
    if (!read) return tv::unexpected(std::move(read.error()));
    ids = std::move(*read);
  } else {
    return tv::unexpected(list_error(ack.error()));
  }
  return object_infos(ids);
}

asio::awaitable<Outcome<std::vector<types::BacnetObjectInfo>>> browse_objects(rt::Runtime& runtime,
                                                                              bacnet::Endpoint target,
                                                                              std::uint32_t device_instance) {
  // The target and the instance are captured by value, because the blocking call runs after this
  // coroutine frame has suspended.
  co_return pq_bacnet::detail::joined(co_await rt::spawn_blocking(
      runtime, [target, device_instance] { return browse_objects_blocking(target, device_instance); }));
}

}  // namespace pq_bacnet::discovery
