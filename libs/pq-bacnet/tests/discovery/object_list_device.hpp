// A fake device on loopback that serves an Object_List: in one answer, as a segmented answer,
// or (refusing segmentation) only element by element.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include <bacnet/object_id.hpp>

#include "fake_device.hpp"

namespace pq_bacnet::testing {

class ObjectListDevice {
 public:
  enum class Mode { Whole, Segmented, Elements };

  ObjectListDevice(std::uint32_t device_instance, std::vector<bacnet::ObjectId> list, Mode mode,
                   std::uint8_t abort_reason = 4 /* segmentation-not-supported */);

  bacnet::Endpoint endpoint() const { return device_.endpoint(); }
  // Element reads after which the device falls silent.
  void go_silent_after(std::size_t element_reads) { silent_after_ = element_reads; }
  std::size_t element_reads() const { return element_reads_; }
  std::size_t segments_sent() const { return segments_sent_; }

 private:
  void handle(FakeDevice& d, const Incoming& in);
  void send_segments(FakeDevice& d, const bacnet::Endpoint& to, std::size_t first, std::size_t count);

  std::uint32_t device_instance_;
  std::vector<bacnet::ObjectId> list_;
  Mode mode_;
  std::uint8_t abort_reason_;
  std::vector<bacnet::Bytes> segments_;
  std::uint8_t invoke_id_ = 0;
  std::uint8_t window_ = 4;
  std::optional<std::size_t> silent_after_;
  std::atomic<std::size_t> element_reads_{0};
  std::atomic<std::size_t> segments_sent_{0};
  FakeDevice device_;  // last: its thread starts once the rest is ready
};

// The Device object itself, then `count` Analog Inputs 0..count-1.
std::vector<bacnet::ObjectId> device_and_inputs(std::uint32_t device_instance, std::uint32_t count);

}  // namespace pq_bacnet::testing
