// Application layer PDU headers of all eight types (ANSI/ASHRAE 135 clause 20.1), and the
// encoders of acknowledgements, errors, rejects and aborts.
#pragma once

#include <cstdint>
#include <optional>

#include "bacnet/error.hpp"

namespace bacnet {

enum class PduType : std::uint8_t {
  ConfirmedRequest = 0,
  UnconfirmedRequest = 1,
  SimpleAck = 2,
  ComplexAck = 3,
  SegmentAck = 4,
  Error = 5,
  Reject = 6,
  Abort = 7,
};

namespace confirmed_service {
inline constexpr std::uint8_t acknowledge_alarm = 0, confirmed_cov_notification = 1, get_alarm_summary = 3,
                              subscribe_cov = 5, read_property = 12, read_property_multiple = 14, write_property = 15,
                              read_range = 26, get_event_information = 29;
}
namespace unconfirmed_service {
inline constexpr std::uint8_t i_am = 0, unconfirmed_cov_notification = 2, who_is = 8;
}

// Octet counts for the max-APDU-length codes 0..5; other codes are reserved.
std::optional<std::uint32_t> max_apdu_length_from_code(std::uint8_t code);
// Segment counts for max-segments codes: 0 unspecified, 1..6 = 2..64, 7 = more than 64.
std::optional<std::uint32_t> max_segments_from_code(std::uint8_t code);

struct SegmentInfo {
  std::uint8_t sequence_number = 0;
  std::uint8_t proposed_window_size = 1;  // 1..127
  bool more_follows = false;
};

struct Apdu {
  PduType type = PduType::ConfirmedRequest;
  std::uint8_t invoke_id = 0;       // all but Unconfirmed-Request
  std::uint8_t service_choice = 0;  // requests, acks, Error
  // Confirmed-Request only.
  bool segmented_response_accepted = false;
  std::uint8_t max_segments_code = 0;
  std::uint8_t max_apdu_code = 0;
  // Confirmed-Request and Complex-ACK: present when the segmented-message bit is set.
  std::optional<SegmentInfo> segment;
  // Segment-ACK: negative_ack, server, segment->sequence_number, segment->proposed_window_size.
  bool negative_ack = false;
  bool server = false;      // Segment-ACK and Abort: sent by the server
  std::uint8_t reason = 0;  // Reject and Abort
  ByteSpan data;            // the service data after the header (Error: the error parameters)
};

// Decodes one APDU. Fails on an empty input, a header cut short, or a reserved PDU type.
Result<Apdu> decode_apdu(ByteSpan data);

struct ConfirmedRequestOptions {
  bool segmented_response_accepted = true;
  std::uint8_t max_segments_code = 0;  // unspecified
  std::uint8_t max_apdu_code = 5;      // 1476 octets
  std::optional<SegmentInfo> segment;  // a segment of a segmented request
};

// Default options give the header 0x02 0x05 id service.
void encode_confirmed_request(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, ByteSpan request,
                              const ConfirmedRequestOptions& options = {});
void encode_unconfirmed_request(Bytes& out, std::uint8_t service, ByteSpan request);
void encode_simple_ack(Bytes& out, std::uint8_t invoke_id, std::uint8_t service);
void encode_complex_ack(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, ByteSpan ack,
                        const std::optional<SegmentInfo>& segment = std::nullopt);
void encode_segment_ack(Bytes& out, bool negative, bool server, std::uint8_t invoke_id, std::uint8_t sequence_number,
                        std::uint8_t window_size);
// Error PDU: error class and code as application-tagged Enumerated values.
void encode_error(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, std::uint32_t error_class,
                  std::uint32_t error_code);
void encode_reject(Bytes& out, std::uint8_t invoke_id, std::uint8_t reason);
void encode_abort(Bytes& out, bool server, std::uint8_t invoke_id, std::uint8_t reason);

struct ErrorInfo {
  std::uint32_t error_class = 0;
  std::uint32_t error_code = 0;
  friend bool operator==(const ErrorInfo&, const ErrorInfo&) = default;
};
// The parameters of an Error PDU: the plain form (two Enumerated values), or the forms of the
// services that wrap them in context tag [0] and add further data.
Result<ErrorInfo> decode_error(ByteSpan data);

}  // namespace bacnet
