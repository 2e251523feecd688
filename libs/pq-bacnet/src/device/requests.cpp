#include "requests.hpp"

#include <bacnet/property.hpp>
#include <bacnet/services/cov.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <bacnet/services/who_is.hpp>
#include <bacnet/services/write_property.hpp>
#include <bacnet/tables.hpp>
#include <bacnet/tags.hpp>

#include "numeric.hpp"

namespace pq_bacnet::device {

namespace {

namespace cs = bacnet::confirmed_service;
using bacnet::Bytes;
using bacnet::ByteSpan;

// An answer replaced by another: `out` is cut back to where the answer began.
void restart(Bytes& out, std::size_t answer_start) { out.resize(answer_start); }

void error_pdu(Bytes& out, std::uint8_t invoke_id, std::uint8_t service, bacnet::ErrorInfo e) {
  bacnet::encode_error(out, invoke_id, service, e.error_class, e.error_code);
}

void reject(Bytes& out, std::uint8_t invoke_id, std::uint8_t reason) { bacnet::encode_reject(out, invoke_id, reason); }

void abort_pdu(Bytes& out, std::uint8_t invoke_id, std::uint8_t reason) {
  bacnet::encode_abort(out, true, invoke_id, reason);
}

// Why a request's data could not be read: tags that do not parse, or tags that are not what
// the service needs.
void reject_unreadable(Bytes& out, std::uint8_t invoke_id, ByteSpan data) {
  bacnet::TagReader r(data);
  while (!r.at_end()) {
    bacnet::TagHeader h;
    if (!r.read(h)) return reject(out, invoke_id, bacnet::reject_reason::invalid_tag);
  }
  reject(out, invoke_id, bacnet::reject_reason::missing_required_parameter);
}

// An answer that could not be encoded cannot be sent whole.
void abort_unencodable(Bytes& out, std::size_t answer_start, std::uint8_t invoke_id) {
  restart(out, answer_start);
  abort_pdu(out, invoke_id, bacnet::abort_reason::other);
}

// The Complex-ACK header; the service data follows it in place.
void complex_ack_header(Bytes& out, std::uint8_t invoke_id, std::uint8_t service) {
  bacnet::encode_complex_ack(out, invoke_id, service, {});
}

void read_property(const DeviceState& s, std::uint8_t id, ByteSpan data, Bytes& out) {
  auto q = bacnet::decode_read_property_request(data);
  if (!q) return reject_unreadable(out, id, data);
  const std::size_t start = out.size();
  const bacnet::ObjectId object_id = read_object_id(s.identity, q->object);
  complex_ack_header(out, id, cs::read_property);
  if (!bacnet::encode_context_object_id(out, 0, object_id)) return abort_unencodable(out, start, id);
  bacnet::encode_context_enumerated(out, 1, q->property);
  if (q->array_index) bacnet::encode_context_unsigned(out, 2, *q->array_index);
  bacnet::encode_opening_tag(out, 3);
  const ObjectRef object = find_object(s.identity, object_id, s.points);
  auto values = append_property_values(out, s.identity, object, q->property, q->array_index, s.points);
  if (!values) {
    const auto* error = std::get_if<bacnet::ErrorInfo>(&values.error());
    if (!error) return abort_unencodable(out, start, id);
    restart(out, start);
    return error_pdu(out, id, cs::read_property, *error);
  }
  bacnet::encode_closing_tag(out, 3);
}

// Each reference's result follows the last as the request is read; a request that turns out
// unreadable is answered with a Reject in place of all of them. What the device does not have
// answers the access error ReadProperty gives for it, in place of the value.
void read_property_multiple(const DeviceState& s, std::uint8_t id, ByteSpan data, Bytes& out) {
  const std::size_t start = out.size();
  complex_ack_header(out, id, cs::read_property_multiple);
  ObjectRef ref;
  bool open = false;
  bool encodable = true;  // once false, the rest of the request is only read
  const auto result = [&](std::uint32_t property, std::optional<std::uint32_t> index) {
    if (!encodable) return;
    bacnet::encode_context_enumerated(out, 2, property);
    if (index) bacnet::encode_context_unsigned(out, 3, *index);
    const std::size_t value_start = out.size();
    bacnet::encode_opening_tag(out, 4);
    auto values = append_property_values(out, s.identity, ref, property, index, s.points);
    if (values) return bacnet::encode_closing_tag(out, 4);
    const auto* error = std::get_if<bacnet::ErrorInfo>(&values.error());
    if (!error) {
      encodable = false;
      return;
    }
    restart(out, value_start);
    bacnet::encode_opening_tag(out, 5);
    bacnet::encode_enumerated(out, error->error_class);
    bacnet::encode_enumerated(out, error->error_code);
    bacnet::encode_closing_tag(out, 5);
  };
  auto read = bacnet::walk_read_property_multiple_request(
      data,
      [&](bacnet::ObjectId requested) -> bacnet::Result<void> {
        if (!encodable) return {};
        if (open) bacnet::encode_closing_tag(out, 1);
        const bacnet::ObjectId object = read_object_id(s.identity, requested);
        ref = find_object(s.identity, object, s.points);
        if (!bacnet::encode_context_object_id(out, 0, object)) encodable = false;
        bacnet::encode_opening_tag(out, 1);
        open = true;
        return {};
      },
      [&](const bacnet::PropertyReference& p) -> bacnet::Result<void> {
        if (!encodable) return {};
        if (auto group = property_group(ref, p.property, s.points)) {
          for (const auto property : group->list()) result(property, std::nullopt);
        } else {
          result(p.property, p.array_index);
        }
        return {};
      });
  if (!read) {
    restart(out, start);
    return reject_unreadable(out, id, data);
  }
  if (!encodable) return abort_unencodable(out, start, id);
  bacnet::encode_closing_tag(out, 1);
}

constexpr bacnet::ErrorInfo kInvalidDataType{bacnet::error_class::property, bacnet::error_code::invalid_data_type};
constexpr bacnet::ErrorInfo kValueOutOfRange{bacnet::error_class::property, bacnet::error_code::value_out_of_range};

std::optional<std::uint64_t> whole_number(const bacnet::Value& v) {
  if (const auto* u = std::get_if<std::uint64_t>(&v)) return *u;
  if (const auto* e = std::get_if<bacnet::Enumerated>(&v)) return e->value;
  return std::nullopt;
}

// The number a write sets the point to, from the first value of the field, or why the point
// cannot hold it: binary points take inactive/active (Boolean, or 0 and 1 as Enumerated or
// Unsigned), multi-state points a state number from 1 to their Number_Of_States, analog points a
// Real or any of those. Null, a relinquish, is no value: no point is commandable.
tv::Expected<double, bacnet::ErrorInfo> written_number(const SimObj& point, ByteSpan value_field) {
  bacnet::TagReader r(value_field);
  auto v = r.value();
  if (!v) return tv::unexpected(kInvalidDataType);
  const bool* b = std::get_if<bool>(&*v);
  const auto whole = whole_number(*v);
  switch (point.kind) {
    case PointKind::Binary:
      if (b) return *b ? 1.0 : 0.0;
      if (!whole) break;
      if (*whole > 1) return tv::unexpected(kValueOutOfRange);
      return static_cast<double>(*whole);
    case PointKind::MultiState:
      if (!whole) break;
      if (*whole < 1 || *whole > point.number_of_states) return tv::unexpected(kValueOutOfRange);
      return static_cast<double>(*whole);
    case PointKind::Analog:
      if (b) return *b ? 1.0 : 0.0;
      if (whole) return static_cast<double>(*whole);
      if (const float* f = std::get_if<float>(&*v)) return static_cast<double>(*f);
      break;
  }
  return tv::unexpected(kInvalidDataType);
}

void write_property(DeviceState& s, std::uint8_t id, ByteSpan data, const WriteCallback& on_write, Bytes& out) {
  auto q = bacnet::decode_write_property_request(data);
  if (!q) return reject_unreadable(out, id, data);
  // The priority is not used (no point is commandable), but one outside 1..16 is no priority.
  if (q->priority && (*q->priority < 1 || *q->priority > 16))
    return reject(out, id, bacnet::reject_reason::parameter_out_of_range);
  const ObjectRef object = find_object(s.identity, q->object, s.points);
  if (auto error = access_error(object, q->property, q->array_index, s.points))
    return error_pdu(out, id, cs::write_property, *error);
  if (object.kind != ObjectRef::Kind::Point || q->property != bacnet::property::present_value)
    return error_pdu(out, id, cs::write_property,
                     {bacnet::error_class::property, bacnet::error_code::write_access_denied});
  SimObj& point = s.points[object.point];
  const auto value = written_number(point, q->value_data);
  if (!value) return error_pdu(out, id, cs::write_property, value.error());
  point.value = *value;
  point.manual = true;
  if (on_write) on_write(point.key, *value);
  bacnet::encode_simple_ack(out, id, cs::write_property);
}

void subscribe_cov(DeviceState& s, std::uint8_t id, ByteSpan data, const bacnet::Endpoint& subscriber,
                   Clock::time_point now, Bytes& out) {
  auto q = bacnet::decode_subscribe_cov_request(data);
  if (!q) return reject_unreadable(out, id, data);
  const ObjectRef object = find_object(s.identity, q->monitored_object, s.points);
  if (!object)
    return error_pdu(out, id, cs::subscribe_cov, {bacnet::error_class::object, bacnet::error_code::unknown_object});
  // The Device object is acknowledged but not held: nothing of it is ever notified.
  if (object.kind == ObjectRef::Kind::Point) {
    if (q->is_cancellation()) {
      s.subscriptions.cancel(q->monitored_object, q->subscriber_process_id, subscriber);
    } else {
      SimSubscription sub{q->monitored_object, q->subscriber_process_id,
                          q->issue_confirmed_notifications.value_or(false), std::nullopt, subscriber};
      if (q->lifetime && *q->lifetime != 0) sub.expiry = numeric::deadline_after_secs(now, *q->lifetime);
      if (!s.subscriptions.subscribe(sub, now))
        return error_pdu(out, id, cs::subscribe_cov,
                         {bacnet::error_class::resources, bacnet::error_code::no_space_to_add_list_element});
    }
  }
  bacnet::encode_simple_ack(out, id, cs::subscribe_cov);
}

}  // namespace

bool answer_who_is(const DeviceIdentity& device, ByteSpan service_data, Bytes& out) {
  auto who_is = bacnet::decode_who_is(service_data);
  if (!who_is) return false;
  if (who_is->low_limit && (device.device_id < *who_is->low_limit || device.device_id > *who_is->high_limit))
    return false;
  auto i_am = bacnet::encode_i_am(bacnet::IAm{
      {bacnet::object_type::device, device.device_id}, kMaxApduAccepted, bacnet::Segmentation::None, device.vendor_id});
  if (!i_am) return false;
  bacnet::encode_unconfirmed_request(out, bacnet::unconfirmed_service::i_am, *i_am);
  return true;
}

void answer_confirmed(DeviceState& state, const bacnet::Apdu& request, const bacnet::Endpoint& subscriber,
                      Clock::time_point now, const WriteCallback& on_write, Bytes& out) {
  const std::uint8_t id = request.invoke_id;
  // Only the first segment of a segmented request would be here.
  if (request.segment) return abort_pdu(out, id, bacnet::abort_reason::segmentation_not_supported);
  switch (request.service_choice) {
    case cs::read_property:
      return read_property(state, id, request.data, out);
    case cs::read_property_multiple:
      return read_property_multiple(state, id, request.data, out);
    case cs::write_property:
      return write_property(state, id, request.data, on_write, out);
    case cs::subscribe_cov:
      return subscribe_cov(state, id, request.data, subscriber, now, out);
    default:
      return reject(out, id, bacnet::reject_reason::unrecognized_service);
  }
}

}  // namespace pq_bacnet::device
