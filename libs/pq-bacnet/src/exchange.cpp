/*
 * Sends one BACnet confirmed request over the caller's UDP socket and waits for its answer. The
 * invoke id comes from the request or from a per-subsystem counter. Each Row sets the counter, the
 * time limits, whether a Simple-ACK ends the exchange and the prefixes of error texts.
 * send_confirmed builds and sends the frame, then filters datagrams by sender, BVLC length, NPDU
 * and invoke id until the deadline. Error, Reject and Abort become a ProtocolError, optionally
 * with a Refusal, while a segmented Complex-ACK is gathered in a Reassembly and acknowledged
 * through send_segment_ack.
 */
#include "pq_bacnet/exchange.hpp"

#include <array>
#include <string>

#include <bacnet/apdu.hpp>
#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/tables.hpp>

namespace pq_bacnet::client {
// The counters start at 0, 100, 200 and 250. Each subsystem therefore draws ids from its own
// stretch until it has issued enough requests to reach the next start, e.g. 100 client requests.
exchange::InvokeCounter NEXT_INVOKE_ID{0};
}
namespace pq_bacnet::trend {
exchange::InvokeCounter TREND_INVOKE_ID{200};
}
namespace pq_bacnet::alarm {
exchange::InvokeCounter ALARM_INVOKE_ID{100};
}
namespace pq_bacnet::schedule {
exchange::InvokeCounter SCHED_INVOKE_ID{250};
}

namespace pq_bacnet::exchange {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Joins a Row's prefix and a detail into one message, e.g. "Recv: " followed by a socket error.
std::string text(std::string_view prefix, std::string_view rest) {
  std::string s(prefix);
  s += rest;
  return s;
}

// Decides whether a refusal is reported as write_failed rather than read_failed.
bool is_write_service(std::uint8_t service) {
  namespace cs = bacnet::confirmed_service;
  return service == cs::write_property || service == cs::acknowledge_alarm || service == cs::subscribe_cov ||
         service == 16 /* WritePropertyMultiple */;
}

// A name with its number, e.g. no name and 42 give "unknown (42)".
std::string named(std::optional<std::string_view> name, std::uint32_t number) {
  return std::string(name.value_or("unknown")) + " (" + std::to_string(number) + ")";
}

// An Error names its decoded class and code, a Reject its reason. Every other APDU type is worded
// as an Abort.
ProtocolError refusal_error(const bacnet::Apdu& apdu, std::uint8_t service, const bacnet::Endpoint& target) {
  std::string what;
  switch (apdu.type) {
    case bacnet::PduType::Error: {
      auto info = bacnet::decode_error(apdu.data);
      what = "BACnet Error from " + target.to_string();
      if (info) {
        what += ": class " + named(bacnet::error_class_identifier(info->error_class), info->error_class) + ", code " +
                named(bacnet::error_code_identifier(info->error_code), info->error_code);
      } else {
        what += " (malformed error parameters)";
      }
      break;
    }
    case bacnet::PduType::Reject:
      what = "BACnet Reject from " + target.to_string() + ": reason " +
             named(bacnet::reject_reason_identifier(apdu.reason), apdu.reason);
      break;
    default:
      what = "BACnet Abort from " + target.to_string() + ": reason " +
             named(bacnet::abort_reason_identifier(apdu.reason), apdu.reason);
      break;
  }
  return is_write_service(service) ? ProtocolError::write_failed(std::move(what))
                                   : ProtocolError::read_failed(std::move(what));
}

// Client side of a segmented Complex-ACK (ANSI/ASHRAE 135 clause 5.4.4): the first segment
// fixes the window, every full window and the last segment are acknowledged, a gap is
// answered with a negative Segment-ACK naming the last segment in order.
struct Reassembly {
  // Service of the first segment; later segments naming another service are ignored.
  std::uint8_t service = 0;
  // Window size from the first segment, clamped to 1..127.
  std::uint8_t window = 1;
  std::uint8_t last = 0;     // last sequence number taken in order
  std::uint8_t initial = 0;  // sequence number that opened the current window
  // Count of segments taken, reported in the time-out text.
  std::size_t segments = 0;
  bacnet::Bytes data;
};

// Always sent with the server flag false. A send failure becomes write_failed with the Row's send
// prefix.
tv::Expected<void, ProtocolError> send_segment_ack(const Row& row, net::UdpSocket& socket,
                                                   const bacnet::Endpoint& target, std::uint8_t invoke_id,
                                                   bool negative, std::uint8_t sequence, std::uint8_t window) {
  bacnet::Bytes npdu;
  bacnet::Npdu header;  // 0x01 0x00: no reply expected
  if (auto r = bacnet::encode_npdu(npdu, header); !r) return tv::unexpected(ProtocolError::protocol(r.error().message));
  bacnet::encode_segment_ack(npdu, negative, false, invoke_id, sequence, window);
  auto frame = bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
  if (!frame) return tv::unexpected(ProtocolError::protocol(frame.error().message));
  if (auto s = socket.send_to(target, *frame); !s) return tv::unexpected(ProtocolError::write_failed(text(row.send_text, s.error())));
  return {};
}

}  // namespace

// Atomically returns the counter's value before the increment as an 8-bit id, so concurrent
// callers see different values.
std::uint8_t take_invoke_id(InvokeCounter& counter) { return counter.fetch_add(1, std::memory_order_relaxed); }

// Each Row gives, in order, a counter, two optional durations, whether a Simple-ACK is a valid
// answer, then the send, receive and deadline text prefixes. kDiscoveryRow has no counter, so its
// requests must carry their own invoke id.
const Row kClientRow{&client::NEXT_INVOKE_ID, std::nullopt, std::nullopt, true,
                     "Send: ", "Recv: ", "BACnet confirmed request timeout for "};
const Row kDiscoveryRow{nullptr, 6000ms, std::nullopt, false,
                        "Send: ", "Recv: ", "BACnet confirmed request timeout for "};
const Row kTrendRow{&trend::TREND_INVOKE_ID, 6000ms, 6000ms, true,
                    "TrendLog send: ", "TrendLog recv: ", "BACnet trend log request timeout for "};
const Row kAlarmRow{&alarm::ALARM_INVOKE_ID, 6000ms, 6000ms, true,
                    "Alarm send: ", "Alarm recv: ", "BACnet alarm request timeout for "};
const Row kScheduleRow{&schedule::SCHED_INVOKE_ID, 6000ms, 6000ms, true, "Schedule send ReadProperty: ",
                       "Schedule recv: ", "BACnet ReadProperty timeout for schedule at "};

// Wraps the service request as a confirmed-request APDU in an NPDU that expects a reply, inside an
// Original-Unicast-NPDU BVLC frame.
bacnet::Result<bacnet::Bytes> build_request_frame(std::uint8_t invoke_id, std::uint8_t service_choice,
                                                  bacnet::ByteSpan service_request) {
  bacnet::Bytes npdu;
  if (auto r = bacnet::encode_npdu(npdu, bacnet::npdu_expecting_reply()); !r) return tv::unexpected(r.error());
  bacnet::encode_confirmed_request(npdu, invoke_id, service_choice, service_request);
  return bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, npdu);
}

tv::Expected<bacnet::Bytes, ProtocolError> send_confirmed(const Row& row, net::UdpSocket& socket,
                                                         const bacnet::Endpoint& target, const Request& request,
                                                         std::optional<Refusal>* refusal) {
  // The request's own id wins over the Row's counter. With neither, the call fails before anything
  // is sent.
  std::uint8_t invoke_id = 0;
  if (request.invoke_id) {
    invoke_id = *request.invoke_id;
  } else if (row.counter) {
    invoke_id = take_invoke_id(*row.counter);
  } else {
    return tv::unexpected(ProtocolError::protocol("Exchange needs an invoke id"));
  }
  // The request's deadline comes first, then the Row's, then 6 s.
  const auto deadline = request.deadline.value_or(row.deadline.value_or(6000ms));

  // Without a Row time-out, the socket keeps whatever time-out it had, and the deadline is checked
  // only between receives.
  if (row.receive_timeout) {
    if (auto r = socket.set_receive_timeout(*row.receive_timeout); !r)
      return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));
  }

  auto frame = build_request_frame(invoke_id, request.service_choice, request.service_request);
  if (!frame) return tv::unexpected(ProtocolError::protocol("Frame: " + frame.error().message));
  if (auto s = socket.send_to(target, *frame); !s)
    return tv::unexpected(ProtocolError::write_failed(text(row.send_text, s.error())));

  const auto start = Clock::now();
  std::array<std::uint8_t, kReceiveBufferSize> buffer{};
  std::optional<Reassembly> partial;

  while (true) {
    if (Clock::now() - start >= deadline) {
      std::string t = text(row.deadline_text, target.to_string());
      if (partial) t += " (segmented answer incomplete after " + std::to_string(partial->segments) + " segments)";
      return tv::unexpected(ProtocolError::timeout(std::move(t)));
    }
    auto received = socket.receive(buffer);
    if (!received) return tv::unexpected(ProtocolError::read_failed(text(row.recv_text, received.error())));
    if (!*received) continue;
    const auto& got = **received;

    // Only datagrams from exactly the target endpoint count, and the BVLC length field must match
    // the size received.
    if (!(got.from == target)) continue;
    const bacnet::ByteSpan datagram(buffer.data(), got.size);
    if (datagram.size() < 4 || datagram[0] != bacnet::kBvlcType) continue;
    if (((std::size_t{datagram[2]} << 8) | datagram[3]) != datagram.size()) continue;

    const auto npdu_bytes = datagram.subspan(4);
    auto npdu = bacnet::decode_npdu(npdu_bytes);
    if (!npdu || npdu->network_message_type) continue;
    auto apdu = bacnet::decode_apdu(npdu_bytes.subspan(npdu->header_size));
    // Unconfirmed requests and answers to other invoke ids are dropped, so a stray I-Am cannot end
    // the exchange.
    if (!apdu || apdu->type == bacnet::PduType::UnconfirmedRequest || apdu->invoke_id != invoke_id) continue;

    switch (apdu->type) {
      case bacnet::PduType::SimpleAck:
        // A Simple-ACK ends the exchange with no data, but only for Rows that allow it and before
        // any segment has been taken.
        if (row.accepts_simple_ack && !partial) return bacnet::Bytes{};
        continue;
      case bacnet::PduType::Error:
      case bacnet::PduType::Reject:
      case bacnet::PduType::Abort:
        // The Refusal's class and code stay 0 unless an Error's parameters decode.
        if (refusal) {
          Refusal r{apdu->type, 0, 0, apdu->reason};
          if (apdu->type == bacnet::PduType::Error) {
            if (auto info = bacnet::decode_error(apdu->data)) {
              r.error_class = info->error_class;
              r.error_code = info->error_code;
            }
          }
          *refusal = r;
        }
        return tv::unexpected(refusal_error(*apdu, request.service_choice, target));
      case bacnet::PduType::ComplexAck:
        break;
      default:
        continue;
    }

    if (!apdu->segment) {
      // An unsegmented Complex-ACK that arrives during reassembly is ignored.
      if (partial) continue;
      return bacnet::Bytes(apdu->data.begin(), apdu->data.end());
    }

    const auto& seg = *apdu->segment;
    if (!partial) {
      if (seg.sequence_number != 0) continue;  // wait for the first segment
      partial.emplace();
      partial->service = apdu->service_choice;
      // A proposed window of 0 becomes 1, and one above 127 becomes 127; e.g. 200 gives 127.
      partial->window = seg.proposed_window_size == 0 ? std::uint8_t{1}
                        : seg.proposed_window_size > 127 ? std::uint8_t{127}
                                                          : seg.proposed_window_size;
      partial->data.assign(apdu->data.begin(), apdu->data.end());
      partial->segments = 1;
      if (auto a = send_segment_ack(row, socket, target, invoke_id, false, 0, partial->window); !a)
        return tv::unexpected(a.error());
      // A single-segment answer is acknowledged and finished at once.
      if (!seg.more_follows) return std::move(partial->data);
      continue;
    }

    auto& p = *partial;
    if (apdu->service_choice != p.service) continue;
    if (seg.sequence_number != static_cast<std::uint8_t>(p.last + 1)) {
      // Distance back from the last in-order segment, modulo 256. With last 5 and window 3,
      // segment 9 gives 252, a gap, while segment 4 gives 1, a repeat.
      const auto behind = static_cast<std::uint8_t>(p.last - seg.sequence_number);
      if (behind > p.window) {
        // A gap: ask again from the segment after the last one in order.
        if (auto a = send_segment_ack(row, socket, target, invoke_id, true, p.last, p.window); !a)
          return tv::unexpected(a.error());
        // The next window is counted from the segment named in the negative acknowledgement.
        p.initial = p.last;
      } else if (seg.sequence_number == p.initial) {
        // The sender repeated a window we acknowledged: our acknowledgement was lost.
        if (auto a = send_segment_ack(row, socket, target, invoke_id, false, p.last, p.window); !a)
          return tv::unexpected(a.error());
      }
      continue;
    }
    // The limit is checked before appending, so the buffer never grows past kMaxReassembledSize.
    if (p.data.size() + apdu->data.size() > kMaxReassembledSize)
      return tv::unexpected(ProtocolError::read_failed("Segmented answer from " + target.to_string() +
                                                       " is larger than " + std::to_string(kMaxReassembledSize) +
                                                       " octets"));
    p.data.insert(p.data.end(), apdu->data.begin(), apdu->data.end());
    p.last = seg.sequence_number;
    ++p.segments;
    // E.g. with initial 0 and window 4, the acknowledgement goes out when segment 4 arrives, and
    // the next window then counts from 4.
    const bool window_full = p.last == static_cast<std::uint8_t>(p.initial + p.window);
    if (!seg.more_follows || window_full) {
      if (auto a = send_segment_ack(row, socket, target, invoke_id, false, p.last, p.window); !a)
        return tv::unexpected(a.error());
      if (!seg.more_follows) return std::move(p.data);
      p.initial = p.last;
    }
  }
}

}  // namespace pq_bacnet::exchange
