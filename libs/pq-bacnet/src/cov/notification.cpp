// COV notifications, walked leniently: the four header items must be right, then every context
// tag 0 starts a property value and everything else is passed over, so that values of any shape
// still give their first item. Tags are read with the codec's bounded header reader.
#include "cov/notification.hpp"

#include <algorithm>
#include <array>
#include <ctime>
#include <string>

#include <bacnet/apdu.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/object_id.hpp>
#include <bacnet/property.hpp>
#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "camel_names.hpp"
#include "number_text.hpp"
#include "short_text.hpp"
#include "tag_walk.hpp"
#include "value_texts.hpp"

namespace pq_bacnet::cov {

namespace {

using bacnet::ByteSpan;
using bacnet::TagHeader;
namespace prop = bacnet::property;
namespace app_tag = bacnet::app_tag;

// Padded, so that a name is copied as one block.
struct PropertyName {
  std::uint32_t property;
  text::PaddedText<24> name;
};
constexpr PropertyName kPropertyNames[] = {
    {prop::notification_class, "notificationClass"},
    {prop::cov_increment, "covIncrement"},
    {prop::description, "description"},
    {prop::event_state, "eventState"},
    {prop::high_limit, "highLimit"},
    {prop::low_limit, "lowLimit"},
    {prop::max_pres_value, "maxPresValue"},
    {prop::min_pres_value, "minPresValue"},
    {prop::object_name, "objectName"},
    {prop::out_of_service, "outOfService"},
    {prop::present_value, "presentValue"},
    {prop::priority_array, "priorityArray"},
    {prop::reliability, "reliability"},
    {prop::relinquish_default, "relinquishDefault"},
    {prop::status_flags, "statusFlags"},
    {prop::units, "units"},
};

// Each named property's place in kPropertyNames, by number (all below 128): one load, where a
// search's branches went either way from one value to the next.
constexpr std::uint32_t kNamedBelow = 128;
constexpr auto kPropertyNameAt = [] {
  std::array<std::int8_t, kNamedBelow> at{};
  at.fill(-1);
  for (std::size_t i = 0; i < std::size(kPropertyNames); ++i)
    at[kPropertyNames[i].property] = static_cast<std::int8_t>(i);
  return at;
}();

void put_property_name(std::string& out, std::uint32_t property) {
  if (property < kNamedBelow && kPropertyNameAt[property] >= 0) {
    kPropertyNames[static_cast<std::size_t>(kPropertyNameAt[property])].name.assign_to(out);
    return;
  }
  out = "property_" + std::to_string(property);
}

// The types the page names itself in camel case, so that a notification matches its series key;
// every other type is "object_{n}", even where the library has a name for it.
void put_object_type_name(std::string& out, std::uint32_t type) {
  if (const auto* name = helpers::camel_name(type)) {
    name->assign_to(out);
    return;
  }
  out = "object_" + std::to_string(type);
}

// One application-tagged value by its tag number into `out`: its text as the schedule walk
// writes it, but for the rules of kCovValueTexts, and its value.
void decode_value(const TagHeader& h, ByteSpan content, CovPropertyValue& out) {
  if (!walk::append_application_value_text(out.raw_value, h.number, h.lvt, content, walk::kCovValueTexts)) {
    walk::append_unknown_tag_text(out.raw_value, h.number);
    return;
  }
  switch (h.number) {
    case app_tag::boolean:
      out.value = types::Boolean{h.lvt != 0};
      break;
    case app_tag::unsigned_int:
      out.value = types::Unsigned{walk::leading_unsigned(content)};
      break;
    case app_tag::signed_int:
      out.value = types::Unsigned{static_cast<std::uint32_t>(walk::leading_signed(content))};
      break;
    case app_tag::real:
      out.value = types::Real{*bacnet::decode_real(content)};
      break;
    case app_tag::double_real:
      out.value = types::Double{*bacnet::decode_double(content)};
      break;
    case app_tag::character_string:
    case app_tag::date:
      out.value = types::String{out.raw_value};
      break;
    case app_tag::enumerated:
      out.value = types::Enum{walk::leading_unsigned(content)};
      break;
    default:
      break;  // Null
  }
}

// Reads into the caller's records, so that nothing read is moved again.
class Walker {
 public:
  explicit Walker(ByteSpan data) : data_(data) {}

  // False: not a notification the walk can read; `n` and `monitored` are then unspecified.
  bool run(CovNotification& n, bacnet::ObjectId& monitored) {
    // The clock first: reading it waits for the instructions before it to finish, and here
    // there are few. The items are then written straight into the record.
    n.timestamp = now_ms();
    bacnet::ObjectId device;
    if (!unsigned_item(0, n.subscriber_process_identifier) || !object_id_item(1, device) ||
        !object_id_item(2, monitored) || !unsigned_item(3, n.time_remaining) || left() < 2)
      return false;
    n.initiating_device_identifier = device.instance;
    put_object_type_name(n.monitored_object_type, monitored.type);
    n.monitored_object_instance = monitored.instance;

    n.values.reserve(2);  // Present_Value and Status_Flags, as most notifications hold
    while (left() >= 2) {
      auto h = header();
      if (!h) return false;
      if (!h->is_context(0)) {
        pos_ += h->total_size();
        continue;
      }
      if (!property_value(*h, n.values)) return false;
    }
    if (n.values.empty()) return false;
    return true;
  }

 private:
  std::size_t left() const { return data_.size() - pos_; }
  // A tag as the standard writes it, with its content inside the data; none ends the walk.
  std::optional<TagHeader> header() const {
    auto h = bacnet::tag_header_at(data_, pos_);
    if (h && bacnet::tag_header_fault(data_, *h)) return std::nullopt;
    return h;
  }
  ByteSpan content(const TagHeader& h) const { return data_.subspan(pos_ + h.header_size, h.length); }

  bool unsigned_item(std::uint8_t tag, std::uint32_t& out) {
    auto h = header();
    if (!h || !h->is_context(tag) || h->length > 4) return false;
    out = walk::leading_unsigned(content(*h));
    pos_ += h->total_size();
    return true;
  }

  bool object_id_item(std::uint8_t tag, bacnet::ObjectId& out) {
    auto h = header();
    if (!h || !h->is_context(tag) || h->length != 4) return false;
    out = bacnet::unpack_object_id(walk::leading_unsigned(content(*h)));
    pos_ += h->total_size();
    return true;
  }

  // From a context tag 0 at pos_. False drops the whole notification; true goes on scanning,
  // with or without a new value.
  bool property_value(const TagHeader& id_tag, std::vector<CovPropertyValue>& values) {
    if (id_tag.length > 4) return false;
    const auto property = walk::leading_unsigned(content(id_tag));
    pos_ += id_tag.total_size();

    auto h = header();
    if (h && h->is_context(1)) {  // an array index, not reported
      if (h->length > 4) return false;
      pos_ += h->total_size();
      h = header();
    }
    if (h && h->context && h->number == 2) {
      if (h->form != bacnet::TagForm::Opening) {  // a primitive [2] holds no value we read
        pos_ += h->total_size();
        return true;
      }
      pos_ += h->header_size;
      h = header();
    }
    if (!h || h->context) return false;
    // Moved in from a braced record: emplace_back() would value-initialize it, zero-filling the
    // whole record before constructing it, which costs more than the move.
    CovPropertyValue& v = values.emplace_back(CovPropertyValue{});
    put_property_name(v.property_name, property);
    decode_value(*h, content(*h), v);
    pos_ += h->total_size();
    return true;
  }

  // The system clock as clock_gettime gives it, without the library's wrapper around the call.
  static std::uint64_t now_ms() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
    return static_cast<std::uint64_t>(now.tv_sec) * 1000 + static_cast<std::uint64_t>(now.tv_nsec) / 1000000;
  }

  ByteSpan data_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<CovNotification> parse_cov_notification(ByteSpan service_data) {
  std::optional<CovNotification> out(CovNotification{});  // not value-initialized: see property_value
  bacnet::ObjectId monitored;
  if (!Walker(service_data).run(*out, monitored)) out.reset();
  return out;
}

std::optional<ReceivedNotification> read_notification_datagram(ByteSpan datagram) {
  auto d = bacnet::unwrap_datagram(datagram, bacnet::BvlcLength::at_most);
  if (!d) return std::nullopt;
  auto apdu = bacnet::decode_apdu(d->apdu);
  if (!apdu) return std::nullopt;
  std::optional<std::uint8_t> confirmed;
  if (apdu->type == bacnet::PduType::ConfirmedRequest) {
    // A segment of a longer notification cannot be read on its own.
    if (apdu->segment || apdu->service_choice != bacnet::confirmed_service::confirmed_cov_notification)
      return std::nullopt;
    confirmed = apdu->invoke_id;
  } else if (apdu->type != bacnet::PduType::UnconfirmedRequest ||
             apdu->service_choice != bacnet::unconfirmed_service::unconfirmed_cov_notification) {
    return std::nullopt;
  }
  std::optional<ReceivedNotification> out(std::in_place);
  if (Walker(apdu->data).run(out->notification, out->monitored_object)) {
    out->confirmed_invoke_id = confirmed;
    out->forwarded_from = d->forwarded_from;
    out->source = d->npdu.source;
  } else {
    out.reset();
  }
  return out;
}

std::optional<CovNotification> parse_cov_packet(ByteSpan datagram) {
  auto r = read_notification_datagram(datagram);
  if (!r) return std::nullopt;
  return std::move(r->notification);
}

}  // namespace pq_bacnet::cov
