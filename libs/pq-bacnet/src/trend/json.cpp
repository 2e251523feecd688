#include "optional_json.hpp"

#include "pq_bacnet/discovery_types.hpp"
#include "pq_bacnet/json.hpp"
#include "pq_bacnet/trend.hpp"

namespace pq_bacnet::trend {

nlohmann::ordered_json to_json(const LogRecord& record) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["timestamp"] = record.timestamp;
  j["value"] = record.value;
  j["status_flags"] = pq_bacnet::detail::optional_json(record.status_flags);
  return j;
}

nlohmann::ordered_json to_json(const TrendLogData& data) {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["object_instance"] = data.object_instance;
  j["records"] = types::to_json_array(data.records);
  j["total_count"] = data.total_count;
  return j;
}

}  // namespace pq_bacnet::trend
