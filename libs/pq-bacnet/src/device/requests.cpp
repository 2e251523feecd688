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

Bytes simple_ack(std::uint8_t invoke_id, std::uint8_t service) {
  Bytes out;
  bacnet::encode_simple_ack(out, invoke_id, service);
  return out;
}

Bytes complex_ack(std::uint8_t invoke_id, std::uint8_t service, ByteSpan data) {
  Bytes out;
  bacnet::encode_complex_ack(out, invoke_id, service, data);
  return out;
}

Bytes error_pdu(std::uint8_t invoke_id, std::uint8_t service, bacnet::ErrorInfo e) {
  Bytes out;
  bacnet::encode_error(out, invoke_id, service, e.error_class, e.error_code);
  return out;
}

Bytes reject(std::uint8_t invoke_id, std::uint8_t reason) {
  Bytes out;
  bacnet::encode_reject(out, invoke_id, reason);
  return out;
}

Bytes abort_pdu(std::uint8_t invoke_id, std::uint8_t reason) {
  Bytes out;
  bacnet::encode_abort(out, true, invoke_id, reason);
  return out;
}

// Why a request's data could not be read: tags that do not parse, or tags that are not what
// the service needs.
Bytes reject_unreadable(std::uint8_t invoke_id, ByteSpan data) {
  bacnet::TagReader r(data);
  while (!r.at_end()) {
    bacnet::TagHeader h;
    if (!r.read(h)) return reject(invoke_id, bacnet::reject_reason::invalid_tag);
  }
  return reject(invoke_id, bacnet::reject_reason::missing_required_parameter);
}

// An answer that could not be encoded cannot be sent whole.
Bytes encoded_or_abort(std::uint8_t invoke_id, std::uint8_t service, const bacnet::Result<Bytes>& data) {
  if (!data) return abort_pdu(invoke_id, bacnet::abort_reason::other);
  return complex_ack(invoke_id, service, *data);
}

Bytes read_property(const DeviceState& s, std::uint8_t id, ByteSpan data) {
  auto q = bacnet::decode_read_property_request(data);
  if (!q) return reject_unreadable(id, data);
  auto values = property_values(s.identity, q->object, q->property, q->array_index, s.points);
  if (!values) return error_pdu(id, cs::read_property, values.error());
  const bacnet::ReadPropertyAck ack{q->object, q->property, q->array_index, std::move(*values)};
  return encoded_or_abort(id, cs::read_property, bacnet::encode_read_property_ack(ack));
}

// What the device does not have answers the access error ReadProperty gives for it, in place
// of the value.
decltype(bacnet::PropertyResult::result) property_result(const DeviceState& s, bacnet::ObjectId object,
                                                         std::uint32_t property, std::optional<std::uint32_t> index) {
  auto values = property_values(s.identity, object, property, index, s.points);
  if (!values) return values.error();
  return std::move(*values);
}

Bytes read_property_multiple(const DeviceState& s, std::uint8_t id, ByteSpan data) {
  auto specs = bacnet::decode_read_property_multiple_request(data);
  if (!specs) return reject_unreadable(id, data);
  std::vector<bacnet::ReadAccessResult> results;
  results.reserve(specs->size());
  for (const auto& spec : *specs) {
    auto& result = results.emplace_back(bacnet::ReadAccessResult{spec.object, {}});
    for (const auto& ref : spec.properties) {
      if (auto group = property_group(s.identity, spec.object, ref.property, s.points)) {
        for (const auto property : *group)
          result.results.push_back({property, std::nullopt, property_result(s, spec.object, property, std::nullopt)});
      } else {
        result.results.push_back(
            {ref.property, ref.array_index, property_result(s, spec.object, ref.property, ref.array_index)});
      }
    }
  }
  return encoded_or_abort(id, cs::read_property_multiple, bacnet::encode_read_property_multiple_ack(results));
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
// Unsigned), multi-state points a state number from 1, analog points a Real or any of those.
tv::Expected<double, bacnet::ErrorInfo> written_number(const SimObj& point, ByteSpan value_field) {
  constexpr std::uint64_t kLargestState = 4294967295;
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
      if (*whole < 1 || *whole > kLargestState) return tv::unexpected(kValueOutOfRange);
      return static_cast<double>(*whole);
    case PointKind::Analog:
      if (b) return *b ? 1.0 : 0.0;
      if (whole) return static_cast<double>(*whole);
      if (const float* f = std::get_if<float>(&*v)) return static_cast<double>(*f);
      break;
  }
  return tv::unexpected(kInvalidDataType);
}

Bytes write_property(DeviceState& s, std::uint8_t id, ByteSpan data, const WriteCallback& on_write) {
  auto q = bacnet::decode_write_property_request(data);
  if (!q) return reject_unreadable(id, data);
  const ObjectRef object = find_object(s.identity, q->object, s.points);
  if (auto error = access_error(object, q->property, q->array_index, s.points)) return error_pdu(id, cs::write_property, *error);
  if (object.kind != ObjectRef::Kind::Point || q->property != bacnet::property::present_value)
    return error_pdu(id, cs::write_property, {bacnet::error_class::property, bacnet::error_code::write_access_denied});
  SimObj& point = s.points[object.point];
  const auto value = written_number(point, q->value_data);
  if (!value) return error_pdu(id, cs::write_property, value.error());
  point.value = *value;
  point.manual = true;
  if (on_write) on_write(point.key, *value);
  return simple_ack(id, cs::write_property);
}

Bytes subscribe_cov(DeviceState& s, std::uint8_t id, ByteSpan data, const bacnet::Endpoint& subscriber,
                    Clock::time_point now) {
  auto q = bacnet::decode_subscribe_cov_request(data);
  if (!q) return reject_unreadable(id, data);
  const ObjectRef object = find_object(s.identity, q->monitored_object, s.points);
  if (!object)
    return error_pdu(id, cs::subscribe_cov, {bacnet::error_class::object, bacnet::error_code::unknown_object});
  // The Device object is acknowledged but not held: nothing of it is ever notified.
  if (object.kind == ObjectRef::Kind::Point) {
    if (q->is_cancellation()) {
      s.subscriptions.cancel(q->monitored_object, q->subscriber_process_id, subscriber);
    } else {
      SimSubscription sub{q->monitored_object, q->subscriber_process_id, q->issue_confirmed_notifications.value_or(false),
                          std::nullopt, subscriber};
      if (q->lifetime && *q->lifetime != 0) sub.expiry = numeric::deadline_after_secs(now, *q->lifetime);
      if (!s.subscriptions.subscribe(sub, now))
        return error_pdu(id, cs::subscribe_cov,
                         {bacnet::error_class::resources, bacnet::error_code::no_space_to_add_list_element});
    }
  }
  return simple_ack(id, cs::subscribe_cov);
}

}  // namespace

std::optional<Bytes> answer_who_is(const DeviceIdentity& device, ByteSpan service_data) {
  auto who_is = bacnet::decode_who_is(service_data);
  if (!who_is) return std::nullopt;
  if (who_is->low_limit && (device.device_id < *who_is->low_limit || device.device_id > *who_is->high_limit))
    return std::nullopt;
  auto i_am = bacnet::encode_i_am(bacnet::IAm{{bacnet::object_type::device, device.device_id}, kMaxApduAccepted,
                                              bacnet::Segmentation::None, device.vendor_id});
  if (!i_am) return std::nullopt;
  Bytes out;
  bacnet::encode_unconfirmed_request(out, bacnet::unconfirmed_service::i_am, *i_am);
  return out;
}

Bytes answer_confirmed(DeviceState& state, const bacnet::Apdu& request, const bacnet::Endpoint& subscriber,
                       Clock::time_point now, const WriteCallback& on_write) {
  const std::uint8_t id = request.invoke_id;
  // Only the first segment of a segmented request would be here.
  if (request.segment) return abort_pdu(id, bacnet::abort_reason::segmentation_not_supported);
  switch (request.service_choice) {
    case cs::read_property: return read_property(state, id, request.data);
    case cs::read_property_multiple: return read_property_multiple(state, id, request.data);
    case cs::write_property: return write_property(state, id, request.data, on_write);
    case cs::subscribe_cov: return subscribe_cov(state, id, request.data, subscriber, now);
    default: return reject(id, bacnet::reject_reason::unrecognized_service);
  }
}

}  // namespace pq_bacnet::device
