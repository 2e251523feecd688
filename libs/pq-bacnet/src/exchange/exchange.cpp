/*
 * Runs one BACnet confirmed request to completion on the caller's socket, with each step in a
 * function of its own. answer_to filters each datagram, and Reassembly::take decides what to do
 * with segments and which Segment-ACK to send. refusal_of and refusal_error turn an Error, Reject
 * or Abort into results, and ReceiveWindow keeps every receive within the deadline. The Row's
 * receive time-out is set before the ReceiveWindow is built, so that is the time-out restored when
 * send_confirmed returns.
 */
#include "exchange/exchange.hpp"

#include <array>
#include <string>

#include <bacnet/bvlc.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/npdu.hpp>

#include "exchange/reassembly.hpp"
#include "exchange/refusal.hpp"

namespace pq_bacnet::exchange {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Joins a Row's prefix and a detail into one message.
std::string text(std::string_view prefix, std::string_view rest) {
  std::string s(prefix);
  s += rest;
  return s;
}

// The filter step: the APDU of `datagram` when it answers the request (`invoke_id`, `service`)
// and comes from exactly `target`; nothing for every other datagram.
std::optional<bacnet::Apdu> answer_to(bacnet::ByteSpan datagram, const bacnet::Endpoint& from,
                                      const bacnet::Endpoint& target, std::uint8_t invoke_id, std::uint8_t service) {
  if (!(from == target)) return std::nullopt;
  // The BVLC length field must match the datagram's size exactly.
  auto unwrapped = bacnet::unwrap_datagram(datagram, bacnet::BvlcLength::exact);
  if (!unwrapped) return std::nullopt;
  auto apdu = bacnet::decode_apdu(unwrapped->apdu);
  // Datagrams that hold no APDU, or carry another invoke id, are dropped before their type is
  // looked at.
  if (!apdu || apdu->invoke_id != invoke_id) return std::nullopt;
  switch (apdu->type) {
    case bacnet::PduType::ComplexAck:
      if (is_write_service(service)) return std::nullopt;  // its acknowledgement carries no data
      [[fallthrough]];
    case bacnet::PduType::SimpleAck:
    case bacnet::PduType::Error:
      // The invoke id alone does not make an answer: one of another service is stray.
      if (apdu->service_choice != service) return std::nullopt;
      return *apdu;
    case bacnet::PduType::Reject:  // these two name no service
    case bacnet::PduType::Abort:
      return *apdu;
    default:
      return std::nullopt;  // requests and Segment-ACKs
  }
}

// Sends the Segment-ACK that Reassembly asked for, with the server flag false. A send failure uses
// the Row's send prefix.
Outcome<void> send_segment_ack(const Row& row, bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                               std::uint8_t invoke_id, const Reassembly::SegmentAck& ack) {
  bacnet::Bytes npdu;
  bacnet::Npdu header;  // 0x01 0x00: no reply expected
  if (auto r = bacnet::encode_npdu(npdu, header); !r) return tv::unexpected(ProtocolError::protocol(r.error().message));
  bacnet::encode_segment_ack(npdu, ack.negative, false, invoke_id, ack.sequence, ack.window);
  auto frame = bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
  if (!frame) return tv::unexpected(ProtocolError::protocol(frame.error().message));
  if (auto s = socket.send_to(target, *frame); !s)
    return tv::unexpected(ProtocolError::write_failed(text(row.send_text, s.error())));
  return {};
}

// Keeps every receive inside the time left: when the socket's time-out would reach past the
// deadline it is cut to the time left (one late datagram must not stretch the exchange by a
// whole time-out), and the time-out the exchange found is put back at its end.
class ReceiveWindow {
 public:
  // found_ is the time-out the socket had when the exchange began. When the socket reports none,
  // the destructor leaves the socket as it is.
  explicit ReceiveWindow(bacnet::UdpSocket& socket) : socket_(socket), found_(socket.receive_timeout()) {}
  ~ReceiveWindow() {
    if (found_ && socket_.receive_timeout() != found_) (void)socket_.set_receive_timeout(*found_);
  }
  ReceiveWindow(const ReceiveWindow&) = delete;
  ReceiveWindow& operator=(const ReceiveWindow&) = delete;

  Outcome<void> fit(Clock::duration left) {
    // Rounded up, so 1.2 ms left becomes 2 ms and no receive ends before the deadline.
    const auto limit = std::chrono::ceil<std::chrono::milliseconds>(left);
    // The time-out is only ever lowered. A socket already waiting no longer than the time left is
    // left alone, and one without a time-out gets the limit.
    if (const auto current = socket_.receive_timeout(); current && *current <= limit) return {};
    if (auto r = socket_.set_receive_timeout(limit); !r)
      return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));
    return {};
  }

 private:
  bacnet::UdpSocket& socket_;
  std::optional<std::chrono::milliseconds> found_;
};

// The request's id comes before the Row's counter; with neither, the exchange fails before
// anything is sent.
Outcome<std::uint8_t> invoke_id_for(const Row& row, const Request& request) {
  if (request.invoke_id) return *request.invoke_id;
  if (row.counter) return take_invoke_id(*row.counter);
  return tv::unexpected(ProtocolError::protocol("Exchange needs an invoke id"));
}

}  // namespace

// Service 16 is matched by number. This result both picks write_failed for refusals and makes
// answer_to drop Complex-ACKs.
bool is_write_service(std::uint8_t service) {
  namespace cs = bacnet::confirmed_service;
  return service == cs::write_property || service == cs::acknowledge_alarm || service == cs::subscribe_cov ||
         service == 16 /* WritePropertyMultiple */;
}

// Atomically returns the counter's value before the increment.
std::uint8_t take_invoke_id(InvokeCounter& counter) { return counter.fetch_add(1, std::memory_order_relaxed); }

// The same framing for every confirmed request: an NPDU expecting a reply inside an
// Original-Unicast-NPDU.
bacnet::Result<bacnet::Bytes> build_request_frame(std::uint8_t invoke_id, std::uint8_t service_choice,
                                                  bacnet::ByteSpan service_request) {
  bacnet::Bytes npdu;
  if (auto r = bacnet::encode_npdu(npdu, bacnet::npdu_expecting_reply()); !r) return tv::unexpected(r.error());
  bacnet::encode_confirmed_request(npdu, invoke_id, service_choice, service_request);
  return bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

Outcome<bacnet::Bytes> send_confirmed(const Row& row, bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                      const Request& request, std::optional<Refusal>* refusal) {
  const auto invoke_id = invoke_id_for(row, request);
  if (!invoke_id) return tv::unexpected(invoke_id.error());
  // The request's deadline comes first, then the Row's, then 6 s.
  const auto deadline = request.deadline.value_or(row.deadline.value_or(6000ms));

  if (row.receive_timeout) {
    if (auto r = socket.set_receive_timeout(*row.receive_timeout); !r)
      return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));
  }

  auto frame = build_request_frame(*invoke_id, request.service_choice, request.service_request);
  if (!frame) return tv::unexpected(ProtocolError::protocol("Frame: " + frame.error().message));
  if (auto s = socket.send_to(target, *frame); !s)
    return tv::unexpected(ProtocolError::write_failed(text(row.send_text, s.error())));

  const auto start = Clock::now();
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};
  Reassembly reassembly;
  ReceiveWindow window(socket);
  while (true) {
    const auto elapsed = Clock::now() - start;
    if (elapsed >= deadline) {
      std::string t = text(row.deadline_text, target.to_string());
      if (reassembly.started())
        t += " (segmented answer incomplete after " + std::to_string(reassembly.segments()) + " segments)";
      return tv::unexpected(ProtocolError::timeout(std::move(t)));
    }
    // Called before every receive, so the last wait is cut to what remains of the deadline.
    if (auto fitted = window.fit(deadline - elapsed); !fitted) return tv::unexpected(fitted.error());
    auto received = socket.receive(buffer);
    if (!received) return tv::unexpected(ProtocolError::read_failed(text(row.recv_text, received.error())));
    // A receive that timed out without data goes back to the deadline check.
    if (!*received) continue;
    const auto apdu = answer_to(bacnet::ByteSpan(buffer.data(), (*received)->size), (*received)->from, target,
                                *invoke_id, request.service_choice);
    if (!apdu) continue;

    switch (apdu->type) {
      case bacnet::PduType::SimpleAck:
        // Only for Rows that take a Simple-ACK, and never once segments have been taken.
        if (row.accepts_simple_ack && !reassembly.started()) return bacnet::Bytes{};
        continue;
      case bacnet::PduType::ComplexAck:
        break;
      default:  // Error, Reject, Abort
        // The Refusal is filled only when the caller passed somewhere to put it; the error is
        // returned either way.
        if (refusal) *refusal = refusal_of(*apdu);
        return tv::unexpected(refusal_error(*apdu, request.service_choice, target));
    }

    // take decides whether the segment is kept, whether a Segment-ACK goes out, and whether the
    // answer is complete or over the size limit.
    const auto step = reassembly.take(*apdu);
    if (step.state == Reassembly::State::too_large)
      return tv::unexpected(ProtocolError::read_failed("Segmented answer from " + target.to_string() +
                                                       " is larger than " + std::to_string(kMaxReassembledSize) +
                                                       " octets"));
    if (step.ack) {
      if (auto a = send_segment_ack(row, socket, target, *invoke_id, *step.ack); !a) return tv::unexpected(a.error());
    }
    // The acknowledgement is sent before the data is returned, so the server sees its last segment
    // acknowledged.
    if (step.state == Reassembly::State::complete) return reassembly.take_data();
  }
}

}  // namespace pq_bacnet::exchange
