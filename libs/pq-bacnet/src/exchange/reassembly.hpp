// The exchange's reassembly step: the client side of a segmented Complex-ACK (ANSI/ASHRAE 135
// clause 5.4.4). The first segment fixes the window, every full window and the last segment are
// acknowledged, a gap is answered with a negative Segment-ACK naming the last segment in order.
//
//   Reassembly r;
//   auto step = r.take(complex_ack);            // each Complex-ACK with the request's invoke id
//   if (step.ack) send(segment_ack_for(*step.ack));
//   if (step.state == Reassembly::State::complete) return r.take_data();
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include <bacnet/apdu.hpp>
#include <bacnet/error.hpp>

namespace pq_bacnet::exchange {

// Reassembled answers larger than this fail instead of growing without bound.
inline constexpr std::size_t kMaxReassembledSize = 4 * 1024 * 1024;

class Reassembly {
 public:
  enum class State {
    ignored,    // not a segment this answer takes now (out of order, another service, ...)
    more,       // taken; more segments follow
    complete,   // the whole answer is in take_data()
    too_large,  // the answer would exceed kMaxReassembledSize
  };
  struct SegmentAck {
    bool negative = false;
    std::uint8_t sequence = 0;
    std::uint8_t window = 1;
  };
  struct Step {
    State state = State::ignored;
    std::optional<SegmentAck> ack;  // to send before going on
  };

  // One Complex-ACK with the request's invoke id, segmented or not.
  Step take(const bacnet::Apdu& complex_ack);
  bool started() const { return segments_ > 0; }
  std::size_t segments() const { return segments_; }
  bacnet::Bytes take_data() { return std::move(data_); }

 private:
  Step first(const bacnet::Apdu& ack);
  std::uint8_t service_ = 0;
  std::uint8_t window_ = 1;
  std::uint8_t last_ = 0;     // last sequence number taken in order
  std::uint8_t initial_ = 0;  // sequence number that opened the current window
  std::size_t segments_ = 0;
  bacnet::Bytes data_;
};

}  // namespace pq_bacnet::exchange
