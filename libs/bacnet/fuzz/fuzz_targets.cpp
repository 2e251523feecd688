// libFuzzer targets for every decoder of the codec, one per decoder (selected as fuzz_entry.hpp
// says). Decoded values are encoded again and decoded a second time where an encoder exists,
// which must give the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/datagram.hpp"
#include "bacnet/npdu.hpp"
#include "bacnet/services/alarms.hpp"
#include "bacnet/services/cov.hpp"
#include "bacnet/services/object_list.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/services/read_range.hpp"
#include "bacnet/services/schedule.hpp"
#include "bacnet/services/who_is.hpp"
#include "bacnet/services/write_property.hpp"
#include "bacnet/tags.hpp"

namespace {

using namespace bacnet;

// Aborting turns a broken invariant into a crash that libFuzzer reports with the input that caused
// it.
void check(bool ok) {
  if (!ok) std::abort();
}

// What we encode from a decoded value decodes again, and encodes to the same octets.
// (Octets, not values, are compared: a NaN never equals itself.)
template <class D, class E>
void round_trip(ByteSpan data, D decode, E encode) {
  auto first = decode(data);
  // Rejected input is acceptable; only inputs the decoder accepts must survive the trip.
  if (!first) return;
  auto bytes = encode(*first);
  if (!bytes) return;  // e.g. an Unknown that is not a single element
  // The octets we produced must decode, and encoding that second value must give the same octets
  // again, so decode followed by encode is stable after one pass.
  auto second = decode(*bytes);
  check(second.has_value());
  auto again = encode(*second);
  check(again.has_value() && *again == *bytes);
}

// What a receiver does with a datagram: unwrap it under either length rule, decode the APDU.
void datagram(ByteSpan data) {
  auto exact = unwrap_datagram(data, BvlcLength::exact);
  auto d = unwrap_datagram(data, BvlcLength::at_most);
  // Exact is the stricter rule, so whatever it accepts must also pass at_most with the very same
  // APDU span, the same start and the same size.
  check(!exact || (d && d->apdu.data() == exact->apdu.data() && d->apdu.size() == exact->apdu.size()));
  if (!d) return;
  // The APDU must point inside the input; a span reaching past it would mean reading outside the
  // datagram.
  check(d->apdu.data() >= data.data() && d->apdu.data() + d->apdu.size() <= data.data() + data.size());
  auto a = decode_apdu(d->apdu);
  if (!a) return;
  // Every decoder that could apply to this PDU type gets the same service data and its result is
  // ignored, so mismatched input reaches each of them.
  switch (a->type) {
    case PduType::ComplexAck:
      (void)decode_read_property_ack(a->data);
      (void)decode_read_property_multiple_ack(a->data);
      (void)decode_object_list_rpm_ack(a->data);
      (void)decode_read_range_ack(a->data);
      (void)decode_get_alarm_summary_ack(a->data);
      (void)decode_get_event_information_ack(a->data);
      break;
    case PduType::UnconfirmedRequest:
      (void)decode_i_am(a->data);
      (void)decode_who_is(a->data);
      (void)decode_cov_notification(a->data);
      break;
    case PduType::ConfirmedRequest:
      (void)decode_read_property_request(a->data);
      (void)decode_read_property_multiple_request(a->data);
      (void)decode_write_property_request(a->data);
      (void)decode_subscribe_cov_request(a->data);
      (void)decode_cov_notification(a->data);
      break;
    case PduType::Error:
      (void)decode_error(a->data);
      break;
    // Simple-ACK, Segment-ACK, Reject and Abort have no service data decoded here.
    default:
      break;
  }
}

// Targets with an encoder go through round_trip; the rest only decode. Every matched branch
// returns, so falling through means no name matched.
void run(std::string_view target, ByteSpan d) {
  if (target == "datagram") return datagram(d);
  if (target == "bvlc") return (void)decode_bvlc(d);
  if (target == "npdu") {
    // encode_npdu appends to an out-parameter and returns a status, so the lambda turns it into
    // the Result<Bytes> that round_trip compares, passing any error on.
    round_trip(d, decode_npdu, [](const Npdu& n) -> Result<Bytes> {
      Bytes out;
      auto r = encode_npdu(out, n);
      if (!r) return tv::unexpected(r.error());
      return out;
    });
    return;
  }
  if (target == "apdu") return (void)decode_apdu(d);
  if (target == "error") return (void)decode_error(d);
  if (target == "values") {
    // Values are encoded one after another into one buffer; the first element that fails ends the
    // trip through round_trip's early return.
    round_trip(d, decode_values, [](const std::vector<Value>& vs) -> Result<Bytes> {
      Bytes out;
      for (const auto& v : vs)
        if (auto r = encode_value(out, v); !r) return tv::unexpected(r.error());
      return out;
    });
    return;
  }
  if (target == "read_property_ack") return round_trip(d, decode_read_property_ack, encode_read_property_ack);
  // The encoder is wrapped in a lambda whose parameter is the decoded vector, so round_trip can
  // call it with what the decoder returns.
  if (target == "rpm_ack")
    return round_trip(d, decode_read_property_multiple_ack,
                      [](const std::vector<ReadAccessResult>& r) { return encode_read_property_multiple_ack(r); });
  // There is no encoder here: both Object_List decoders, for the RPM and RP forms, are fed the
  // same bytes.
  if (target == "object_list") {
    (void)decode_object_list_rpm_ack(d);
    (void)decode_object_list_rp_ack(d);
    return;
  }
  if (target == "i_am") return round_trip(d, decode_i_am, encode_i_am);
  if (target == "cov_notification") return round_trip(d, decode_cov_notification, encode_cov_notification);
  if (target == "read_range_ack") {
    // The input is tried as a whole ReadRange-ACK, whose item_data then goes to the record
    // decoder.
    auto ack = decode_read_range_ack(d);
    if (ack) (void)decode_log_records(ack->item_data);
    (void)decode_log_records(d);
    return;
  }
  if (target == "alarm_summary")
    return round_trip(d, decode_get_alarm_summary_ack,
                      [](const std::vector<AlarmSummary>& a) { return encode_get_alarm_summary_ack(a); });
  if (target == "event_information")
    return round_trip(d, decode_get_event_information_ack, encode_get_event_information_ack);
  // Four schedule decoders share one input, each only decoding it.
  if (target == "schedule") {
    (void)decode_weekly_schedule(d);
    (void)decode_date_range(d);
    (void)decode_special_events(d);
    (void)decode_object_property_references(d);
    return;
  }
  if (target == "who_is") return round_trip(d, decode_who_is, encode_who_is);
  if (target == "read_property_request")
    return round_trip(d, decode_read_property_request, encode_read_property_request);
  if (target == "rpm_request")
    return round_trip(d, decode_read_property_multiple_request, [](const std::vector<ReadAccessSpecification>& s) {
      return encode_read_property_multiple_request(s);
    });
  // Only decoded; this target makes no round trip.
  if (target == "write_property_request") return (void)decode_write_property_request(d);
  if (target == "subscribe_cov_request")
    return round_trip(d, decode_subscribe_cov_request, encode_subscribe_cov_request);
  if (target == "acknowledge_alarm_request")
    return round_trip(d, decode_acknowledge_alarm_request,
                      [](const AcknowledgeAlarmRequest& q) { return encode_acknowledge_alarm_request(q); });
  std::abort();  // unknown target name: a build mistake
}

}  // namespace

#include "fuzz_entry.hpp"
