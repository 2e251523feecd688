/*
 * Reads and writes properties of one BACnet device over a socket shared with every exchange of the
 * connection. A read turns tags into ReadPropertyMultiple entries and cuts them into runs whose
 * request and answer fit the device's maximum APDU (kAssumedMaxApdu until the Device object is
 * asked). It then takes numbers out of each ACK by position. A write picks the application tag the
 * target property expects and sends one WriteProperty. Every request takes the socket mutex and
 * checks retirement under it; read and write run the blocking calls on the runtime's pool, each
 * over a copy of the client.
 */
#include "pq_bacnet/client.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <span>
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
#include "client/read_chunks.hpp"
#include "exchange/refusal.hpp"
#include "joined.hpp"
#include "numeric.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::client {

namespace {

using bacnet::ObjectId;
using pq_bacnet::detail::joined;

// Gives the shortest text that reads back as d, so 2.5 gives "2.5"; "?" only when to_chars reports
// an error.
std::string number_text(double d) {
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// One tag that read_blocking could resolve; `name` is its key in the ReadMap.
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
    // Signed values outside the 32-bit range give no number, just as unsigned ones wider than four
    // octets do.
    if (s < INT32_MIN || s > INT32_MAX) return std::nullopt;
    return static_cast<double>(s);
  }
  std::optional<double> operator()(float f) const { return static_cast<double>(f); }
  std::optional<double> operator()(double d) const { return d; }
  std::optional<double> operator()(const bacnet::Enumerated& e) const { return static_cast<double>(e.value); }
  // Every other alternative of bacnet::Value picks this overload and yields no number.
  template <class T>
  std::optional<double> operator()(const T&) const {
    return std::nullopt;
  }
};

std::optional<double> number_of(const bacnet::Value& v) { return std::visit(NumberOf{}, v); }

// The numbers of one ReadPropertyMultiple-ACK: the k-th result belongs to the k-th entry. An
// answer the decoder refuses gives no numbers, like a Simple-ACK.
void add_numbers(const bacnet::Bytes& answer, std::span<const Entry> entries, ReadMap& values) {
  auto results = bacnet::decode_read_property_multiple_ack(answer);
  // The map is left as it was, so every entry of this run stays without a number.
  if (!results) return;
  std::size_t k = 0;
  for (const auto& access : *results) {
    for (const auto& result : access.results) {
      // Results beyond the entries sent are ignored.
      if (k >= entries.size()) return;
      const auto& entry = entries[k++];
      const auto* list = std::get_if<std::vector<bacnet::Value>>(&result.result);
      // An error result or an empty list gives no number, but k has already advanced, so the later
      // results stay matched to their entries.
      if (!list || list->empty()) continue;
      // Only the first value of a list counts; a later entry with the same name overwrites an
      // earlier one.
      if (auto n = number_of(list->front())) values[entry.name] = *n;
    }
  }
}

// What Max_APDU_Length_Accepted may say: BACnet's smallest, and the most this client accepts.
constexpr std::uint64_t kSmallestMaxApdu = 50;
// Used by read_max_apdu: a stated size above it is cut down to it, and one below kSmallestMaxApdu
// is replaced by kAssumedMaxApdu.
constexpr std::uint64_t kLargestMaxApdu = 1476;

bool is_binary(std::uint32_t type) {
  return type == bacnet::object_type::binary_input || type == bacnet::object_type::binary_output ||
         type == bacnet::object_type::binary_value;
}

// Of the properties a write can name (helpers::property_id_lookup), the one whose datatype is
// BOOLEAN: devices refuse any other encoding with invalid-data-type.
bool is_boolean_property(std::uint32_t property) { return property == bacnet::property::out_of_service; }

bool is_multi_state(std::uint32_t type) {
  return type == bacnet::object_type::multi_state_input || type == bacnet::object_type::multi_state_output ||
         type == bacnet::object_type::multi_state_value;
}

// The application-tagged value a write sends for `value` to `property` of an object of `type`.
Outcome<bacnet::Value> write_value(std::uint32_t type, std::uint32_t property, const types::BacnetValue& value) {
  // Every accepted kind is first made one double, so the checks below apply to all kinds alike; a
  // Boolean becomes 1 or 0.
  double number = 0.0;
  if (auto* r = std::get_if<types::Real>(&value))
    number = static_cast<double>(r->value);
  else if (auto* d = std::get_if<types::Double>(&value))
    number = d->value;
  else if (auto* f = std::get_if<types::Float64>(&value))
    number = f->value;
  else if (auto* u = std::get_if<types::Unsigned>(&value))
    number = u->value;
  else if (auto* e = std::get_if<types::Enum>(&value))
    number = e->value;
  else if (auto* b = std::get_if<types::Boolean>(&value))
    number = b->value ? 1.0 : 0.0;
  else
    return tv::unexpected(ProtocolError::invalid_config("Cannot write a " + std::string(types::case_name(value)) +
                                                        " value: only numbers and truth values can be written"));
  // NaN and infinities are refused before any property-specific check sees them.
  if (!std::isfinite(number))
    return tv::unexpected(ProtocolError::invalid_config("Cannot write a value that is not a finite number"));

  if (is_boolean_property(property)) {
    if (number != 0.0 && number != 1.0)
      return tv::unexpected(ProtocolError::invalid_config("Boolean property value must be 0 (false) or 1 (true), not " +
                                                          number_text(number)));
    // 1 is sent as BOOLEAN true and 0 as false.
    return bacnet::Value{number == 1.0};
  }
  if (property == bacnet::property::present_value && is_binary(type)) {
    if (number != 0.0 && number != 1.0)
      return tv::unexpected(ProtocolError::invalid_config(
          "Binary present value must be 0 (inactive) or 1 (active), not " + number_text(number)));
    // Binary present values go as ENUMERATED, 1 for active and 0 for inactive.
    return bacnet::Value{bacnet::Enumerated{number == 1.0 ? 1u : 0u}};
  }
  if (property == bacnet::property::present_value && is_multi_state(type)) {
    // For example, 0 and 2.5 are refused, while 3 is sent as Unsigned 3; the upper bound keeps the
    // conversion below within 32 bits.
    if (number < 1.0 || number > 4294967295.0 || std::trunc(number) != number)
      return tv::unexpected(ProtocolError::invalid_config(
          "Multi-state present value must be a whole number from 1, not " + number_text(number)));
    return bacnet::Value{static_cast<std::uint64_t>(numeric::saturating_f64_to_u32(number))};
  }
  // Any other property, or present value of any other object type, goes as a REAL; the check that
  // follows refuses a number whose narrowed float is not finite.
  const float real = numeric::f64_to_f32(number);
  if (!std::isfinite(real))
    return tv::unexpected(
        ProtocolError::invalid_config("Value " + number_text(number) + " is outside the range of a REAL"));
  return bacnet::Value{real};
}

}  // namespace

// retired_ is held through a shared_ptr, so every copy of the client (read and write each copy it)
// sees the same flag.
BacnetClient::BacnetClient(bacnet::Endpoint target, std::uint32_t device_id, std::shared_ptr<SharedSocket> socket)
    : target_(std::move(target)),
      device_id_(device_id),
      socket_(std::move(socket)),
      retired_(std::make_shared<std::atomic<bool>>(false)) {}

std::uint16_t BacnetClient::local_port() const { return socket_->socket.local_port(); }

Outcome<bacnet::Bytes> BacnetClient::confirmed(std::uint8_t service, const bacnet::Bytes& request,
                                               std::optional<exchange::Refusal>* refusal) const {
  std::lock_guard lock(socket_->mutex);
  // Checked under the socket lock: once retire() returns, no later request reaches the wire.
  if (retired()) return tv::unexpected(ProtocolError::not_connected());
  // The timeout is set on every request because the socket is shared with the probe, which sets
  // its own.
  if (auto r = socket_->socket.set_receive_timeout(kRequestReceiveTimeout); !r)
    return tv::unexpected(ProtocolError::protocol("Set timeout: " + r.error()));
  return exchange::send_confirmed(kClientRow, socket_->socket, target_,
                                  exchange::Request{service, request, std::nullopt, kRequestDeadline}, refusal);
}

std::optional<std::size_t> BacnetClient::known_max_apdu() const {
  std::lock_guard lock(socket_->mutex);
  // A stored 0 means not yet read; read_max_apdu never stores 0, since it stores at least
  // kSmallestMaxApdu.
  if (socket_->max_apdu) return socket_->max_apdu;
  return std::nullopt;
}

// Asks the Device object for Max_APDU_Length_Accepted and stores the size it settles on in the
// shared socket, so later reads on this connection reuse it.
Outcome<std::size_t> BacnetClient::read_max_apdu() const {
  auto request = bacnet::encode_read_property_request(
      {ObjectId{bacnet::object_type::device, device_id_}, bacnet::property::max_apdu_length_accepted, std::nullopt});
  if (!request) return tv::unexpected(ProtocolError::read_failed("Max APDU encode: " + request.error().message));
  std::optional<exchange::Refusal> refusal;
  auto answer = confirmed(bacnet::confirmed_service::read_property, *request, &refusal);
  // A device that is silent is silent for the read too; one that refuses or garbles the
  // property is taken to accept kAssumedMaxApdu; an Abort still halves what it cannot take.
  if (!answer && !refusal) return tv::unexpected(std::move(answer.error()));
  std::size_t max_apdu = kAssumedMaxApdu;
  if (answer) {
    auto ack = bacnet::decode_read_property_ack(*answer);
    // Only an Unsigned first value counts; any other kind leaves the assumed size.
    const auto* given = ack && !ack->values.empty() ? std::get_if<std::uint64_t>(&ack->values.front()) : nullptr;
    // For example, 2000 is cut to 1476 and 40 is ignored in favour of 480.
    if (given && *given >= kSmallestMaxApdu) max_apdu = static_cast<std::size_t>(std::min(*given, kLargestMaxApdu));
  }
  // The lock is taken again only to store the size, because confirmed() held and released it for
  // the request.
  std::lock_guard lock(socket_->mutex);
  socket_->max_apdu = max_apdu;
  return max_apdu;
}

Outcome<ReadMap> BacnetClient::read_blocking(const std::vector<types::BacnetObject>& tags) const {
  std::vector<Entry> entries;
  for (const auto& tag : tags) {
    auto type = helpers::object_type_from_str(tag.object_type);
    // A tag whose object type is unknown is skipped: it sends nothing and gets no number.
    if (!type) continue;
    entries.push_back(
        Entry{tag.name, ObjectId{*type, tag.object_instance}, helpers::property_id_from_str(tag.property)});
  }
  ReadMap values;
  // No entries means an empty map, without touching the socket or checking retirement.
  if (entries.empty()) return values;
  if (retired()) return tv::unexpected(ProtocolError::not_connected());

  // Every entry encodes before anything is sent.
  std::vector<bacnet::ReadAccessSpecification> specs;
  specs.reserve(entries.size());
  for (const auto& e : entries) specs.push_back({e.object, {bacnet::PropertyReference{e.property, std::nullopt}}});
  // The encoded whole is thrown away; it only proves that every entry encodes.
  if (auto whole = bacnet::encode_read_property_multiple_request(specs); !whole)
    return tv::unexpected(ProtocolError::read_failed("RPM encode: " + whole.error().message));

  // The property ids alone decide the octet counts of each run.
  std::vector<std::uint32_t> properties;
  properties.reserve(entries.size());
  for (const auto& e : entries) properties.push_back(e.property);
  // The device's maximum is asked once per connection: when the read might not fit the size
  // assumed, or when the device aborted a request as too large.
  std::optional<std::size_t> max_apdu = known_max_apdu();
  auto learn_max_apdu = [&]() -> Outcome<void> {
    auto read = read_max_apdu();
    if (!read) return tv::unexpected(std::move(read.error()));
    max_apdu = *read;
    return {};
  };
  // For example, a read that fits 480 octets in one run is sent without asking the device.
  if (!max_apdu && chunks_for(properties, kAssumedMaxApdu).size() > 1) {
    if (auto learnt = learn_max_apdu(); !learnt) return tv::unexpected(std::move(learnt.error()));
  }

  // Runs of entries to send, first to last; a run the device refuses is replaced by smaller ones.
  std::deque<Chunk> pending;
  // Cuts `run` to fit `max`, shifts the resulting runs back into whole-read positions and puts
  // them in front of the queue in their order, so they go before anything queued after them;
  // returns how many there are.
  auto send_before_the_rest = [&](const Chunk& run, std::size_t max) {
    auto smaller = chunks_for(std::span(properties).subspan(run.first, run.size()), max);
    for (auto it = smaller.rbegin(); it != smaller.rend(); ++it)
      pending.push_front({run.first + it->first, run.first + it->last});
    return smaller.size();
  };
  send_before_the_rest({0, entries.size()}, max_apdu.value_or(kAssumedMaxApdu));
  while (!pending.empty()) {
    const Chunk chunk = pending.front();
    pending.pop_front();
    auto request = bacnet::encode_read_property_multiple_request(std::span(specs).subspan(chunk.first, chunk.size()));
    if (!request) return tv::unexpected(ProtocolError::read_failed("RPM encode: " + request.error().message));

    std::optional<exchange::Refusal> refusal;
    auto answer = confirmed(bacnet::confirmed_service::read_property_multiple, *request, &refusal);
    if (!answer && exchange::refused_as_too_large(refusal)) {
      if (!max_apdu) {
        if (auto learnt = learn_max_apdu(); !learnt) return tv::unexpected(std::move(learnt.error()));
        // A smaller learnt size split the run, and its parts now head the queue.
        if (send_before_the_rest(chunk, *max_apdu) > 1) continue;
        // Otherwise the one run pushed is the same as `chunk`; it is dropped, and halving below
        // takes over, as it does for every later refusal now that max_apdu is known.
        pending.pop_front();  // the same run again: halve it instead
      }
      // Smaller requests, in the same order; an entry whose answer is too large alone has no number.
      if (chunk.size() > 1) {
        // For example, [4, 9) is split at 6 and sent as [4, 6) and then [6, 9).
        const std::size_t middle = chunk.first + chunk.size() / 2;
        pending.push_front({middle, chunk.last});
        pending.push_front({chunk.first, middle});
      }
      continue;
    }
    // Any other failure ends the whole read, and the numbers gathered so far are lost.
    if (!answer) return tv::unexpected(std::move(answer.error()));
    add_numbers(*answer, std::span(entries).subspan(chunk.first, chunk.size()), values);
  }
  return values;
}

// All checks of the tag and value come before the retirement check, so a bad tag is reported as
// such even on a retired client.
Outcome<void> BacnetClient::write_blocking(const types::BacnetObject& tag, const types::BacnetValue& value) const {
  auto type = helpers::object_type_from_str(tag.object_type);
  if (!type) return tv::unexpected(ProtocolError::invalid_config("Unknown object type: " + tag.object_type));
  auto property = helpers::property_id_lookup(tag.property);
  if (!property) return tv::unexpected(ProtocolError::invalid_config("Unknown property: " + tag.property));
  auto sent = write_value(*type, *property, value);
  if (!sent) return tv::unexpected(std::move(sent.error()));
  if (retired()) return tv::unexpected(ProtocolError::not_connected());

  auto request = bacnet::encode_write_property_request(bacnet::WritePropertyRequest{
      ObjectId{*type, tag.object_instance}, *property, std::nullopt, {*sent}, std::nullopt});
  if (!request) return tv::unexpected(ProtocolError::write_failed("Encode: " + request.error().message));
  // The answer's content is not examined; any exchange that succeeds counts as written.
  auto answer = confirmed(bacnet::confirmed_service::write_property, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));
  return {};
}

asio::awaitable<Outcome<ReadMap>> BacnetClient::read(rt::Runtime& runtime,
                                                     std::vector<types::BacnetObject> tags) const {
  // The copied client shares the socket and retirement flag with the caller's, and the task owns
  // its own tags.
  auto work = [self = *this, tags = std::move(tags)] { return self.read_blocking(tags); };
  auto done = co_await rt::spawn_blocking(runtime, work);
  co_return joined(std::move(done));
}

asio::awaitable<Outcome<void>> BacnetClient::write(rt::Runtime& runtime, types::BacnetObject tag,
                                                   types::BacnetValue value) const {
  auto work = [self = *this, tag = std::move(tag), value = std::move(value)] {
    return self.write_blocking(tag, value);
  };
  auto done = co_await rt::spawn_blocking(runtime, work);
  co_return joined(std::move(done));
}

}  // namespace pq_bacnet::client
