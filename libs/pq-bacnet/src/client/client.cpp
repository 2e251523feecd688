#include "pq_bacnet/client.hpp"

#include <charconv>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>

#include <bacnet/apdu.hpp>
#include <bacnet/property.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <bacnet/services/write_property.hpp>
#include <bacnet/udp_socket.hpp>
#include <rt/spawn_blocking.hpp>

#include "client/client_exchange.hpp"
#include "client/connect.hpp"
#include "joined.hpp"
#include "pq_bacnet/helpers.hpp"
#include "numeric.hpp"

namespace pq_bacnet::client {

namespace {

using bacnet::ObjectId;
using pq_bacnet::detail::joined;

std::string number_text(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

struct Entry {
  std::string name;
  ObjectId object;
  std::uint32_t property = 0;
};

// The number of one property value, or none for kinds that carry no number.
struct NumberOf {
  std::optional<double> operator()(bool b) const { return b ? 1.0 : 0.0; }
  std::optional<double> operator()(std::uint64_t u) const {
    if (u > 0xFFFFFFFFu) return std::nullopt;  // wider than four octets
    return static_cast<double>(u);
  }
  std::optional<double> operator()(std::int64_t s) const {
    if (s < INT32_MIN || s > INT32_MAX) return std::nullopt;
    return static_cast<double>(s);
  }
  std::optional<double> operator()(float f) const { return static_cast<double>(f); }
  std::optional<double> operator()(double d) const { return d; }
  std::optional<double> operator()(const bacnet::Enumerated& e) const { return static_cast<double>(e.value); }
  template <class T>
  std::optional<double> operator()(const T&) const {
    return std::nullopt;
  }
};

std::optional<double> number_of(const bacnet::Value& v) { return std::visit(NumberOf{}, v); }

bool is_binary(std::uint32_t type) {
  return type == bacnet::object_type::binary_input || type == bacnet::object_type::binary_output ||
         type == bacnet::object_type::binary_value;
}

bool is_multi_state(std::uint32_t type) {
  return type == bacnet::object_type::multi_state_input || type == bacnet::object_type::multi_state_output ||
         type == bacnet::object_type::multi_state_value;
}

// The application-tagged value a write sends for `value` to `property` of an object of `type`.
Outcome<bacnet::Value> write_value(std::uint32_t type, std::uint32_t property, const types::BacnetValue& value) {
  double number = 0.0;
  if (auto* r = std::get_if<types::Real>(&value)) number = static_cast<double>(r->value);
  else if (auto* d = std::get_if<types::Double>(&value)) number = d->value;
  else if (auto* f = std::get_if<types::Float64>(&value)) number = f->value;
  else if (auto* u = std::get_if<types::Unsigned>(&value)) number = u->value;
  else if (auto* e = std::get_if<types::Enum>(&value)) number = e->value;
  else if (auto* b = std::get_if<types::Boolean>(&value)) number = b->value ? 1.0 : 0.0;
  else
    return tv::unexpected(ProtocolError::invalid_config("Cannot write a " + std::string(types::case_name(value)) +
                                                        " value: only numbers and truth values can be written"));
  if (!std::isfinite(number))
    return tv::unexpected(ProtocolError::invalid_config("Cannot write a value that is not a finite number"));

  if (property == bacnet::property::present_value && is_binary(type)) {
    if (number != 0.0 && number != 1.0)
      return tv::unexpected(ProtocolError::invalid_config(
          "Binary present value must be 0 (inactive) or 1 (active), not " + number_text(number)));
    return bacnet::Value{bacnet::Enumerated{number == 1.0 ? 1u : 0u}};
  }
  if (property == bacnet::property::present_value && is_multi_state(type)) {
    if (number < 1.0 || number > 4294967295.0 || std::trunc(number) != number)
      return tv::unexpected(ProtocolError::invalid_config(
          "Multi-state present value must be a whole number from 1, not " + number_text(number)));
    return bacnet::Value{static_cast<std::uint64_t>(numeric::saturating_f64_to_u32(number))};
  }
  const float real = numeric::f64_to_f32(number);
  if (!std::isfinite(real))
    return tv::unexpected(ProtocolError::invalid_config("Value " + number_text(number) + " is outside the range of a REAL"));
  return bacnet::Value{real};
}

}  // namespace

BacnetClient::BacnetClient(bacnet::Endpoint target, std::shared_ptr<SharedSocket> socket)
    : target_(std::move(target)), socket_(std::move(socket)), retired_(std::make_shared<std::atomic<bool>>(false)) {}

std::uint16_t BacnetClient::local_port() const { return socket_->socket.local_port(); }

Outcome<bacnet::Bytes> BacnetClient::confirmed(std::uint8_t service, const bacnet::Bytes& request) const {
  std::lock_guard lock(socket_->mutex);
  // Checked under the socket lock: once retire() returns, no later request reaches the wire.
  if (retired()) return tv::unexpected(ProtocolError::not_connected());
  if (auto r = socket_->socket.set_receive_timeout(kRequestReceiveTimeout); !r)
    return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));
  return exchange::send_confirmed(kClientRow, socket_->socket, target_,
                                  exchange::Request{service, request, std::nullopt, kRequestDeadline});
}

Outcome<ReadMap> BacnetClient::read_blocking(const std::vector<types::BacnetObject>& tags) const {
  std::vector<Entry> entries;
  for (const auto& tag : tags) {
    auto type = helpers::object_type_from_str(tag.object_type);
    if (!type) continue;
    entries.push_back(Entry{tag.name, ObjectId{*type, tag.object_instance}, helpers::property_id_from_str(tag.property)});
  }
  ReadMap values;
  if (entries.empty()) return values;
  if (retired()) return tv::unexpected(ProtocolError::not_connected());

  std::vector<bacnet::ReadAccessSpecification> specs;
  specs.reserve(entries.size());
  for (const auto& e : entries) specs.push_back({e.object, {bacnet::PropertyReference{e.property, std::nullopt}}});
  auto request = bacnet::encode_read_property_multiple_request(specs);
  if (!request) return tv::unexpected(ProtocolError::read_failed("RPM encode: " + request.error().message));

  auto answer = confirmed(bacnet::confirmed_service::read_property_multiple, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));

  // An answer the decoder refuses gives no numbers, like a Simple-ACK.
  auto results = bacnet::decode_read_property_multiple_ack(*answer);
  if (!results) return values;
  std::size_t k = 0;
  for (const auto& access : *results) {
    for (const auto& result : access.results) {
      if (k >= entries.size()) return values;
      const auto& entry = entries[k++];
      const auto* list = std::get_if<std::vector<bacnet::Value>>(&result.result);
      if (!list || list->empty()) continue;
      if (auto n = number_of(list->front())) values[entry.name] = *n;
    }
  }
  return values;
}

Outcome<void> BacnetClient::write_blocking(const types::BacnetObject& tag, const types::BacnetValue& value) const {
  auto type = helpers::object_type_from_str(tag.object_type);
  if (!type) return tv::unexpected(ProtocolError::invalid_config("Unknown object type: " + tag.object_type));
  auto property = helpers::property_id_lookup(tag.property);
  if (!property) return tv::unexpected(ProtocolError::invalid_config("Unknown property: " + tag.property));
  auto sent = write_value(*type, *property, value);
  if (!sent) return tv::unexpected(std::move(sent.error()));
  if (retired()) return tv::unexpected(ProtocolError::not_connected());

  auto request = bacnet::encode_write_property_request(
      bacnet::WritePropertyRequest{ObjectId{*type, tag.object_instance}, *property, std::nullopt, {*sent}, std::nullopt});
  if (!request) return tv::unexpected(ProtocolError::write_failed("Encode: " + request.error().message));
  auto answer = confirmed(bacnet::confirmed_service::write_property, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));
  return {};
}

asio::awaitable<Outcome<ReadMap>> BacnetClient::read(rt::Runtime& runtime, std::vector<types::BacnetObject> tags) const {
  auto work = [self = *this, tags = std::move(tags)] { return self.read_blocking(tags); };
  auto done = co_await rt::spawn_blocking(runtime, work);
  co_return joined(std::move(done));
}

asio::awaitable<Outcome<void>> BacnetClient::write(rt::Runtime& runtime, types::BacnetObject tag,
                                                   types::BacnetValue value) const {
  auto work = [self = *this, tag = std::move(tag), value = std::move(value)] { return self.write_blocking(tag, value); };
  auto done = co_await rt::spawn_blocking(runtime, work);
  co_return joined(std::move(done));
}

}  // namespace pq_bacnet::client
