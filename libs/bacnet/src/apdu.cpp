/*
 * Turns APDU octets into an Apdu and back. decode_apdu reads the high nibble of the first octet as
 * the PDU type and its low bits as per-type flags, then each type's fixed header, and leaves any
 * service data as a view into the input. The encoders append the same layouts to `out`. The two
 * code tables map header codes to limits, and decode_error reads the class and code that follow an
 * Error header, plain or wrapped in context tag 0.
 */
#include "bacnet/apdu.hpp"

#include "bacnet/tags.hpp"

namespace bacnet {

// Table lookup of the max-APDU code: code 3 gives 480 and code 5 gives 1476, while codes 6 and
// above have no entry and give nullopt.
std::optional<std::uint32_t> max_apdu_length_from_code(std::uint8_t code) {
  static constexpr std::uint32_t kLengths[] = {50, 128, 206, 480, 1024, 1476};
  if (code >= std::size(kLengths)) return std::nullopt;
  return kLengths[code];
}

// Same lookup for the max-segments code: all eight 3-bit codes have an entry (code 3 gives 8, code
// 7 gives 65), so only codes of 8 or more give nullopt.
std::optional<std::uint32_t> max_segments_from_code(std::uint8_t code) {
  static constexpr std::uint32_t kSegments[] = {0, 2, 4, 8, 16, 32, 64, 65};
  if (code >= std::size(kSegments)) return std::nullopt;
  return kSegments[code];
}

// Each case checks only its own header length. Service data is a subspan of `d`, so the Apdu must
// not outlive that buffer. A type value the switch has no case for falls through to the
// reserved-PDU failure.
Result<Apdu> decode_apdu(ByteSpan d) {
  if (d.empty()) return fail("Empty APDU");
  Apdu a;
  const std::uint8_t first = d[0];
  a.type = static_cast<PduType>(first >> 4);
  auto need = [&](std::size_t n) { return d.size() >= n; };
  switch (a.type) {
    case PduType::ConfirmedRequest: {
      // Four octets: flags, max-segments/max-APDU, invoke ID and service choice. A segmented
      // request adds a sequence number and a proposed window before the service choice, hence the
      // check for 6 and p moving to 5.
      if (!need(4)) return fail("Confirmed-Request header cut short");
      const bool segmented = (first & 0x08) != 0;
      a.segmented_response_accepted = (first & 0x02) != 0;
      a.max_segments_code = static_cast<std::uint8_t>((d[1] >> 4) & 0x07);
      a.max_apdu_code = d[1] & 0x0F;
      a.invoke_id = d[2];
      std::size_t p = 3;
      if (segmented) {
        if (!need(6)) return fail("Segmented Confirmed-Request header cut short");
        a.segment = SegmentInfo{d[3], d[4], (first & 0x04) != 0};
        p = 5;
      }
      // The service data may be empty, since subspan(p + 1) of a header-only request is an empty
      // view.
      a.service_choice = d[p];
      a.data = d.subspan(p + 1);
      return a;
    }
    case PduType::UnconfirmedRequest:
      if (!need(2)) return fail("Unconfirmed-Request header cut short");
      a.service_choice = d[1];
      a.data = d.subspan(2);
      return a;
    case PduType::SimpleAck:
      // Simple-ACK, Segment-ACK, Reject and Abort have fixed sizes and carry no data, so any other
      // length fails.
      if (d.size() != 3) return fail("Simple-ACK must be 3 octets");
      a.invoke_id = d[1];
      a.service_choice = d[2];
      return a;
    case PduType::ComplexAck: {
      if (!need(3)) return fail("Complex-ACK header cut short");
      a.invoke_id = d[1];
      std::size_t p = 2;
      // Bit 0x08 marks a segmented ACK and 0x04 more segments to follow, as in a
      // Confirmed-Request. An ACK has no max-segments octet, so every offset is one lower.
      if (first & 0x08) {
        if (!need(5)) return fail("Segmented Complex-ACK header cut short");
        a.segment = SegmentInfo{d[2], d[3], (first & 0x04) != 0};
        p = 4;
      }
      a.service_choice = d[p];
      a.data = d.subspan(p + 1);
      return a;
    }
    case PduType::SegmentAck:
      if (d.size() != 4) return fail("Segment-ACK must be 4 octets");
      a.negative_ack = (first & 0x02) != 0;
      a.server = (first & 0x01) != 0;
      a.invoke_id = d[1];
      // Here d[2] is the sequence number and d[3] the window size; more_follows does not apply and
      // stays false.
      a.segment = SegmentInfo{d[2], d[3], false};
      return a;
    case PduType::Error:
      if (!need(3)) return fail("Error header cut short");
      a.invoke_id = d[1];
      a.service_choice = d[2];
      // The class and code in the body are left for decode_error.
      a.data = d.subspan(3);
      return a;
    case PduType::Reject:
      if (d.size() != 3) return fail("Reject must be 3 octets");
      a.invoke_id = d[1];
      a.reason = d[2];
      return a;
    case PduType::Abort:
      if (d.size() != 3) return fail("Abort must be 3 octets");
      a.server = (first & 0x01) != 0;
      a.invoke_id = d[1];
      a.reason = d[2];
      return a;
  }
  return fail("Reserved PDU type");
}

void encode_confirmed_request(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, ByteSpan request,
                              const ConfirmedRequestOptions& o) {
  // The flag bits mirror decode_apdu: 0x08 segmented, 0x04 more follows (only with a segment),
  // 0x02 segmented response accepted.
  std::uint8_t first = 0x00;
  if (o.segment) first |= 0x08;
  if (o.segment && o.segment->more_follows) first |= 0x04;
  if (o.segmented_response_accepted) first |= 0x02;
  out.push_back(first);
  // Codes are masked to their fields, so max_segments_code 5 and max_apdu_code 5 give 0x55. A
  // larger code loses its high bits instead of spilling into the other field.
  out.push_back(static_cast<std::uint8_t>(((o.max_segments_code & 0x07) << 4) | (o.max_apdu_code & 0x0F)));
  out.push_back(invoke_id);
  if (o.segment) {
    out.push_back(o.segment->sequence_number);
    out.push_back(o.segment->proposed_window_size);
  }
  out.push_back(service);
  out.insert(out.end(), request.begin(), request.end());
}

void encode_unconfirmed_request(Bytes& out, std::uint8_t service, ByteSpan request) {
  out.push_back(0x10);
  out.push_back(service);
  out.insert(out.end(), request.begin(), request.end());
}

void encode_simple_ack(Bytes& out, std::uint8_t invoke_id, std::uint8_t service) {
  out.insert(out.end(), {0x20, invoke_id, service});
}

void encode_complex_ack(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, ByteSpan ack,
                        const std::optional<SegmentInfo>& segment) {
  std::uint8_t first = 0x30;
  // A given segment always sets the segmented bit, and sets the more-follows bit when it says so.
  if (segment) first = static_cast<std::uint8_t>(first | 0x08 | (segment->more_follows ? 0x04 : 0));
  out.push_back(first);
  out.push_back(invoke_id);
  if (segment) {
    out.push_back(segment->sequence_number);
    out.push_back(segment->proposed_window_size);
  }
  out.push_back(service);
  out.insert(out.end(), ack.begin(), ack.end());
}

void encode_segment_ack(Bytes& out, bool negative, bool server, std::uint8_t invoke_id, std::uint8_t sequence_number,
                        std::uint8_t window_size) {
  // 0x02 marks a negative ack and 0x01 one sent by the server, the bits decode_apdu reads back.
  out.push_back(static_cast<std::uint8_t>(0x40 | (negative ? 0x02 : 0) | (server ? 0x01 : 0)));
  out.insert(out.end(), {invoke_id, sequence_number, window_size});
}

void encode_error(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, std::uint32_t error_class,
                  std::uint32_t error_code) {
  out.insert(out.end(), {0x50, invoke_id, service});
  // Class and code are written as application-tagged Enumerated, the unwrapped form decode_error
  // expects.
  encode_enumerated(out, error_class);
  encode_enumerated(out, error_code);
}

void encode_reject(Bytes& out, std::uint8_t invoke_id, std::uint8_t reason) {
  out.insert(out.end(), {0x60, invoke_id, reason});
}

void encode_abort(Bytes& out, bool server, std::uint8_t invoke_id, std::uint8_t reason) {
  out.insert(out.end(), {static_cast<std::uint8_t>(0x70 | (server ? 0x01 : 0)), invoke_id, reason});
}

Result<ErrorInfo> decode_error(ByteSpan data) {
  TagReader r(data);
  // Services such as CreateObject and WritePropertyMultiple wrap the error in [0] and append
  // their own context data after it.
  const bool wrapped = r.peek_opening(0);
  // peek_opening has already seen opening tag 0, so this step consumes it. The test only turns the
  // Result into the failure path.
  if (wrapped && !r.expect_opening(0)) return fail("Malformed error");
  // app_enumerated refuses values above 2^32-1, so an oversized class fails as missing, with the
  // reader's reason appended.
  auto cls = r.app_enumerated();
  if (!cls) return fail("Error class missing: " + cls.error().message);
  auto code = r.app_enumerated();
  if (!code) return fail("Error code missing: " + code.error().message);
  // A wrapped error needs the closing tag 0, and the service's own data after it is left unread.
  // An unwrapped error must end the data exactly.
  if (wrapped) {
    if (auto c = r.expect_closing(0); !c) return tv::unexpected(c.error());
  } else if (!r.at_end()) {
    return fail("Unexpected data after error code");
  }
  return ErrorInfo{*cls, *code};
}

}  // namespace bacnet
