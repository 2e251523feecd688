// A fake device on loopback that serves an Object_List: in one answer, as a segmented answer,
// or (refusing segmentation) only element by element.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <bacnet/object_id.hpp>

#include "fake_device.hpp"

namespace pq_bacnet::testing {

// How the device answers element reads; fixed before its thread starts.
struct ObjectListScript {
  std::uint8_t abort_reason = 4;                               // to the whole-list read: segmentation-not-supported
  std::optional<std::size_t> silent_after = std::nullopt;      // element reads after which it falls silent
  std::optional<std::uint64_t> reported_count = std::nullopt;  // element 0, when not the list's length
  std::chrono::milliseconds element_delay{0};                  // before each element answer
};

class ObjectListDevice {
 public:
  enum class Mode { Whole, Segmented, Elements };
  using Script = ObjectListScript;

  ObjectListDevice(std::uint32_t device_instance, std::vector<bacnet::ObjectId> list, Mode mode, Script script = {});

  bacnet::Endpoint endpoint() const { return device_.endpoint(); }
  std::size_t element_reads() const { return element_reads_; }
  std::size_t segments_sent() const { return segments_sent_; }

 private:
  void handle(FakeDevice& d, const Incoming& in);
  void send_segments(FakeDevice& d, const bacnet::Endpoint& to, std::size_t first, std::size_t count);

  std::uint32_t device_instance_;
  std::vector<bacnet::ObjectId> list_;
  Mode mode_;
  Script script_;
  std::vector<bacnet::Bytes> segments_;
  std::uint8_t invoke_id_ = 0;
  std::uint8_t window_ = 4;
  std::atomic<std::size_t> element_reads_{0};
  std::atomic<std::size_t> segments_sent_{0};
  FakeDevice device_;  // last: its thread starts once the rest is ready
};

// The Device object itself, then `count` Analog Inputs 0..count-1.
std::vector<bacnet::ObjectId> device_and_inputs(std::uint32_t device_instance, std::uint32_t count);

}  // namespace pq_bacnet::testing
