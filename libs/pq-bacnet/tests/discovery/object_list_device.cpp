/*
 * Runs a fake BACnet device that answers Object_List reads in one of three modes. `handle` is the
 * callback of the embedded `FakeDevice`, called for each datagram it receives. Whole sends one
 * complex ack. Segmented splits that same ack into 1400-byte pieces: it sends the first piece
 * alone, then one window after each SegmentAck. Elements aborts the whole-list read and then
 * answers ReadProperty requests for single array indexes. These follow the script's delay, its
 * silence threshold and its reported count. The counters are atomics so tests can read them while
 * the device's thread updates them.
 */
#include "object_list_device.hpp"

#include <algorithm>
#include <thread>

#include <bacnet/property.hpp>
#include <bacnet/services/object_list.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_property_multiple.hpp>

namespace pq_bacnet::testing {

namespace {

// For example, a 3000-byte ack becomes pieces of 1400, 1400 and 200 bytes.
constexpr std::size_t kSegmentData = 1400;

// Wraps the whole list as the Object_List property of the Device object in a single read-access
// result.
bacnet::Bytes list_ack(std::uint32_t device_instance, const std::vector<bacnet::ObjectId>& list) {
  std::vector<bacnet::Value> values(list.begin(), list.end());
  const bacnet::ReadAccessResult result{{bacnet::object_type::device, device_instance},
                                        {{bacnet::property::object_list, std::nullopt, std::move(values)}}};
  return *bacnet::encode_read_property_multiple_ack(std::span(&result, 1));
}

}  // namespace

std::vector<bacnet::ObjectId> device_and_inputs(std::uint32_t device_instance, std::uint32_t count) {
  std::vector<bacnet::ObjectId> list{{bacnet::object_type::device, device_instance}};
  for (std::uint32_t i = 0; i < count; ++i) list.push_back({bacnet::object_type::analog_input, i});
  return list;
}

// `device_` is built last, so the handler it starts with never sees a half-built object.
ObjectListDevice::ObjectListDevice(std::uint32_t device_instance, std::vector<bacnet::ObjectId> list, Mode mode,
                                   Script script)
    : device_instance_(device_instance),
      list_(std::move(list)),
      mode_(mode),
      script_(script),
      device_([this](FakeDevice& d, const Incoming& in) { handle(d, in); }) {}

// Stops at the last segment even when the window reaches past it. The more-follows flag is false
// only on the final segment.
void ObjectListDevice::send_segments(FakeDevice& d, const bacnet::Endpoint& to, std::size_t first, std::size_t count) {
  for (std::size_t i = first; i < std::min(segments_.size(), first + count); ++i) {
    const bacnet::SegmentInfo info{static_cast<std::uint8_t>(i), window_, i + 1 < segments_.size()};
    d.send(to, complex_ack(invoke_id_, 14, segments_[i], info));
    ++segments_sent_;
  }
}

void ObjectListDevice::handle(FakeDevice& d, const Incoming& in) {
  auto apdu = in.apdu();
  if (!apdu) return;
  // A SegmentAck carries the last sequence number received. Sending resumes one past it, up to
  // `window_` segments.
  if (apdu->type == bacnet::PduType::SegmentAck && mode_ == Mode::Segmented) {
    // Acknowledged up to this sequence number: the next window follows it.
    const std::size_t next = std::size_t{apdu->segment->sequence_number} + 1;
    send_segments(d, in.from, next, window_);
    return;
  }
  // Anything other than a confirmed request, and SegmentAcks outside Segmented mode, get no
  // answer.
  if (apdu->type != bacnet::PduType::ConfirmedRequest) return;

  if (apdu->service_choice == 14) {
    const auto ack = list_ack(device_instance_, list_);
    if (mode_ == Mode::Whole) {
      d.send(in.from, complex_ack(apdu->invoke_id, 14, ack));
    } else if (mode_ == Mode::Segmented) {
      // The invoke id is kept so later windows, sent in answer to SegmentAcks, reuse it.
      invoke_id_ = apdu->invoke_id;
      segments_.clear();
      // Each segment is a contiguous slice of the one encoded ack. Only the last slice may be
      // shorter than `kSegmentData`.
      for (std::size_t at = 0; at < ack.size(); at += kSegmentData) {
        const auto end = std::min(ack.size(), at + kSegmentData);
        segments_.emplace_back(ack.begin() + static_cast<std::ptrdiff_t>(at),
                               ack.begin() + static_cast<std::ptrdiff_t>(end));
      }
      send_segments(d, in.from, 0, 1);  // the first segment alone, then window by window
    } else {
      // In Elements mode the whole-list read is refused with the scripted abort reason. That
      // reason decides whether the client falls back to element reads.
      d.send(in.from, abort_pdu(apdu->invoke_id, script_.abort_reason));
    }
    return;
  }

  if (apdu->service_choice == 12 && mode_ == Mode::Elements) {
    auto request = bacnet::decode_read_property_request(apdu->data);
    // Only indexed reads of Object_List are answered. Other properties, and reads without an
    // index, are ignored.
    if (!request || request->property != bacnet::property::object_list || !request->array_index) return;
    // Once the threshold is reached, requests go unanswered and are no longer counted.
    if (script_.silent_after && element_reads_ >= *script_.silent_after) return;
    ++element_reads_;
    std::this_thread::sleep_for(script_.element_delay);
    const auto index = *request->array_index;
    bacnet::ReadPropertyAck ack{request->object, request->property, index, {}};
    // Index 0 gives the count, `reported_count` if the script sets one. Indexes 1..size map to
    // `list_[index - 1]`.
    if (index == 0) {
      ack.values.push_back(script_.reported_count.value_or(list_.size()));
    } else if (index <= list_.size()) {
      ack.values.push_back(list_[index - 1]);
    } else {
      d.send(in.from, error_pdu(apdu->invoke_id, 12, 2, 42 /* invalid-array-index */));
      return;
    }
    d.send(in.from, complex_ack(apdu->invoke_id, 12, *bacnet::encode_read_property_ack(ack)));
  }
}

}  // namespace pq_bacnet::testing
