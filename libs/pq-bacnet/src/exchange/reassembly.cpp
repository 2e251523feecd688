/*
 * Reassembles a segmented Complex-ACK one APDU at a time. take() sends an unsegmented answer
 * straight to complete and hands the first segment to first(). Each later segment is checked
 * against last_ for order, while window_ and initial_ decide when to acknowledge. All of this
 * state lives in the object, so one instance serves the answer to one request.
 */
#include "exchange/reassembly.hpp"

#include <utility>

namespace pq_bacnet::exchange {

Reassembly::Step Reassembly::first(const bacnet::Apdu& ack) {
  const auto& seg = *ack.segment;
  // A later segment that arrives before segment 0 is dropped without an acknowledgement, and
  // started() stays false.
  if (seg.sequence_number != 0) return {};  // wait for the first segment
  service_ = ack.service_choice;
  // The proposed window is clamped to 1..127: 0 gives 1, and 200 gives 127.
  window_ = seg.proposed_window_size == 0    ? std::uint8_t{1}
            : seg.proposed_window_size > 127 ? std::uint8_t{127}
                                             : seg.proposed_window_size;
  data_.assign(ack.data.begin(), ack.data.end());
  segments_ = 1;
  return {seg.more_follows ? State::more : State::complete, SegmentAck{false, 0, window_}};
}

Reassembly::Step Reassembly::take(const bacnet::Apdu& ack) {
  if (!ack.segment) {
    // Once segments have been taken, an unsegmented answer is a stray and leaves the gathered data
    // alone.
    if (started()) return {};
    data_.assign(ack.data.begin(), ack.data.end());
    return {State::complete, std::nullopt};
  }
  if (!started()) return first(ack);

  const auto& seg = *ack.segment;
  if (ack.service_choice != service_) return {};
  // Sequence numbers wrap, so after 255 the next one expected is 0.
  if (seg.sequence_number != static_cast<std::uint8_t>(last_ + 1)) {
    // Distance back from last_, modulo 256. With last_ 5 and window 4, segment 3 is 2 behind (a
    // repeat), while segment 8 gives 253, which means it is ahead of order.
    const auto behind = static_cast<std::uint8_t>(last_ - seg.sequence_number);
    if (behind > window_) {
      // A gap: ask again from the segment after the last one in order.
      initial_ = last_;
      return {State::ignored, SegmentAck{true, last_, window_}};
    }
    // The sender repeated a window we acknowledged: our acknowledgement was lost.
    if (seg.sequence_number == initial_) return {State::ignored, SegmentAck{false, last_, window_}};
    return {};
  }
  // The check runs before appending, so a refused segment leaves data_ as it was.
  if (data_.size() + ack.data.size() > kMaxReassembledSize) return {State::too_large, std::nullopt};
  data_.insert(data_.end(), ack.data.begin(), ack.data.end());
  last_ = seg.sequence_number;
  ++segments_;
  // With initial_ 0 and window 4, segments 1 to 4 fill the window; segment 4 is acknowledged and
  // opens the next window.
  const bool window_full = last_ == static_cast<std::uint8_t>(initial_ + window_);
  if (!seg.more_follows) return {State::complete, SegmentAck{false, last_, window_}};
  if (!window_full) return {State::more, std::nullopt};
  initial_ = last_;
  return {State::more, SegmentAck{false, last_, window_}};
}

}  // namespace pq_bacnet::exchange
