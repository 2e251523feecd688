// JSON forms of the COV records; keys in field order. Every notification the listener hears is
// written this way, so each object is sized once instead of growing key by key.
#include "pq_bacnet/cov.hpp"

#include <nlohmann/json.hpp>

namespace pq_bacnet::cov {

using OJson = nlohmann::ordered_json;

namespace {

OJson object_of(std::size_t keys) {
  OJson j = OJson::object();
  j.get_ref<OJson::object_t&>().reserve(keys);
  return j;
}

}  // namespace

OJson to_json(const CovPropertyValue& v) {
  OJson j = object_of(3);
  j["property_name"] = v.property_name;
  j["value"] = types::to_ordered_json(v.value);
  j["raw_value"] = v.raw_value;
  return j;
}

OJson to_json(const CovNotification& n) {
  OJson j = object_of(7);
  j["subscriber_process_identifier"] = n.subscriber_process_identifier;
  j["initiating_device_identifier"] = n.initiating_device_identifier;
  j["monitored_object_type"] = n.monitored_object_type;
  j["monitored_object_instance"] = n.monitored_object_instance;
  j["time_remaining"] = n.time_remaining;
  OJson values = OJson::array();
  values.get_ref<OJson::array_t&>().reserve(n.values.size());
  for (const auto& v : n.values) values.push_back(to_json(v));
  j["values"] = std::move(values);
  j["timestamp"] = n.timestamp;
  return j;
}

OJson to_json(const CovSubscriptionInfo& s) {
  OJson j = object_of(6);
  j["subscriber_process_id"] = s.subscriber_process_id;
  j["object_type"] = s.object_type;
  j["object_instance"] = s.object_instance;
  j["lifetime"] = s.lifetime;
  j["confirmed_notifications"] = s.confirmed_notifications;
  j["active"] = s.active;
  return j;
}

}  // namespace pq_bacnet::cov
