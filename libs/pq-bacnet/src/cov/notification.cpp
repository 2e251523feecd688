// COV notifications, walked leniently: the four header items must be right, then every context
// tag 0 starts a property value and everything else is passed over, so that values of any shape
// still give their first item. Tags are read as the other answer walks read them.
#include "cov/notification.hpp"

#include <chrono>
#include <string>
#include <utility>

#include <bacnet/apdu.hpp>
#include <bacnet/datagram.hpp>
#include <bacnet/object_id.hpp>
#include <bacnet/tags.hpp>
#include <bacnet/values.hpp>

#include "camel_names.hpp"
#include "tag_walk.hpp"
#include "value_texts.hpp"

namespace pq_bacnet::cov {

namespace {

using bacnet::ByteSpan;
using bacnet::TagHeader;
namespace app_tag = bacnet::app_tag;

std::string property_name(std::uint32_t property) {
  if (auto name = helpers::camel_property_name(property)) return std::string(*name);
  return "property_" + std::to_string(property);
}

// The types the page names itself in camel case, so that a notification matches its series key;
// every other type is "object_{n}", even where the library has a name for it.
std::string object_type_name(std::uint32_t type) {
  if (auto name = helpers::camel_name(type)) return std::string(*name);
  return "object_" + std::to_string(type);
}

// One application-tagged value by its tag number: its text as the schedule walk writes it, but
// for the rules of kCovValueTexts, and its value; a value without a text, or whose octets do not
// decode, is the tag's unknown text with Null.
CovPropertyValue decode_value(std::uint32_t property, const TagHeader& h, ByteSpan content) {
  const auto unknown = [&] {
    return CovPropertyValue{property_name(property), types::Null{}, walk::unknown_tag_text(h.number)};
  };
  auto text = walk::application_value_text(h.number, h.lvt, content, walk::kCovValueTexts);
  if (!text) return unknown();
  CovPropertyValue out{property_name(property), types::Null{}, std::move(*text)};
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
    case app_tag::real: {
      auto v = bacnet::decode_real(content);
      if (!v) return unknown();
      out.value = types::Real{*v};
      break;
    }
    case app_tag::double_real: {
      auto v = bacnet::decode_double(content);
      if (!v) return unknown();
      out.value = types::Double{*v};
      break;
    }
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
  return out;
}

class Walker {
 public:
  explicit Walker(ByteSpan data) : data_(data) {}

  // False: not a notification the walk can read; `n` and `monitored` are then unspecified.
  bool run(CovNotification& n, bacnet::ObjectId& monitored) {
    bacnet::ObjectId device;
    if (!unsigned_item(0, n.subscriber_process_identifier) || !object_id_item(1, device) ||
        !object_id_item(2, monitored) || !unsigned_item(3, n.time_remaining) || left() < 2)
      return false;
    n.initiating_device_identifier = device.instance;
    n.monitored_object_type = object_type_name(monitored.type);
    n.monitored_object_instance = monitored.instance;

    while (left() >= 2) {
      auto h = header();
      if (!h) return false;
      if (!h->is_context(0)) {
        pos_ = h->end();
        continue;
      }
      if (!property_value(*h, n.values)) return false;
    }
    if (n.values.empty()) return false;
    n.timestamp = now_ms();
    return true;
  }

 private:
  std::size_t left() const { return data_.size() - pos_; }
  // A tag with its content inside the data; none ends the walk.
  std::optional<TagHeader> header() const { return walk::whole_header_at(data_, pos_); }
  ByteSpan content(const TagHeader& h) const { return data_.subspan(h.content_offset(), h.length); }

  bool unsigned_item(std::uint8_t tag, std::uint32_t& out) {
    auto h = header();
    if (!h || !h->is_context(tag) || h->length > 4) return false;
    out = walk::leading_unsigned(content(*h));
    pos_ = h->end();
    return true;
  }

  bool object_id_item(std::uint8_t tag, bacnet::ObjectId& out) {
    auto h = header();
    if (!h || !h->is_context(tag) || h->length != 4) return false;
    out = bacnet::unpack_object_id(walk::leading_unsigned(content(*h)));
    pos_ = h->end();
    return true;
  }

  // From a context tag 0 at pos_. False drops the whole notification; true goes on scanning,
  // with or without a new value.
  bool property_value(const TagHeader& id_tag, std::vector<CovPropertyValue>& values) {
    if (id_tag.length > 4) return false;
    const auto property = walk::leading_unsigned(content(id_tag));
    pos_ = id_tag.end();

    auto h = header();
    if (h && h->is_context(1)) {  // an array index, not reported
      if (h->length > 4) return false;
      pos_ = h->end();
      h = header();
    }
    if (h && h->context && h->number == 2) {
      pos_ = h->end();
      if (!h->opening()) return true;  // a primitive [2] holds no value we read
      h = header();
    }
    // An application tag's length field 6 or 7 has no meaning: not a value.
    if (!h || h->context || h->lvt > 5) return false;
    values.push_back(decode_value(property, *h, content(*h)));
    pos_ = h->end();
    return true;
  }

  static std::uint64_t now_ms() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms);
  }

  ByteSpan data_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<CovNotification> parse_cov_notification(ByteSpan service_data) {
  CovNotification n;
  bacnet::ObjectId monitored;
  if (!Walker(service_data).run(n, monitored)) return std::nullopt;
  return n;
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
  ReceivedNotification r;
  if (!Walker(apdu->data).run(r.notification, r.monitored_object)) return std::nullopt;
  r.confirmed_invoke_id = confirmed;
  r.forwarded_from = d->forwarded_from;
  r.source = d->npdu.source;
  return r;
}

std::optional<CovNotification> parse_cov_packet(ByteSpan datagram) {
  auto r = read_notification_datagram(datagram);
  if (!r) return std::nullopt;
  return std::move(r->notification);
}

}  // namespace pq_bacnet::cov
