/*
 * Writes discovery results as ordered JSON objects. The assignment order here fixes each object's
 * key order. Optional members go through optional_json, and required ones are written as they are.
 * Nested values go through to_json and to_json_array.
 */
#include "pq_bacnet/discovery_types.hpp"

#include "optional_json.hpp"
#include "pq_bacnet/json.hpp"

namespace pq_bacnet::types {

namespace {

using OJson = nlohmann::ordered_json;
using detail::optional_json;

}  // namespace

// Instance, ip, port and vendor name are always present; the other fields are optional.
OJson to_json(const BacnetDiscoveredDevice& d) {
  OJson j = OJson::object();
  j["device_instance"] = d.device_instance;
  j["ip"] = d.ip;
  j["port"] = d.port;
  j["vendor_name"] = d.vendor_name;
  j["model_name"] = optional_json(d.model_name);
  j["firmware_version"] = optional_json(d.firmware_version);
  j["object_list_count"] = optional_json(d.object_list_count);
  return j;
}

OJson to_json(const BacnetObjectInfo& o) {
  OJson j = OJson::object();
  j["object_type"] = o.object_type;
  j["object_instance"] = o.object_instance;
  j["object_name"] = optional_json(o.object_name);
  return j;
}

// Key order here is the JSON order and differs from the order in which inspection requests these
// properties.
OJson to_json(const DeviceInspection& d) {
  OJson j = OJson::object();
  j["device_instance"] = d.device_instance;
  j["object_name"] = optional_json(d.object_name);
  j["vendor_name"] = optional_json(d.vendor_name);
  j["vendor_id"] = optional_json(d.vendor_id);
  j["model_name"] = optional_json(d.model_name);
  j["firmware_revision"] = optional_json(d.firmware_revision);
  j["application_software_version"] = optional_json(d.application_software_version);
  j["description"] = optional_json(d.description);
  j["location"] = optional_json(d.location);
  j["protocol_version"] = optional_json(d.protocol_version);
  j["protocol_revision"] = optional_json(d.protocol_revision);
  j["max_apdu_length"] = optional_json(d.max_apdu_length);
  j["segmentation_supported"] = optional_json(d.segmentation_supported);
  j["apdu_timeout"] = optional_json(d.apdu_timeout);
  j["number_of_apdu_retries"] = optional_json(d.number_of_apdu_retries);
  j["device_address_binding"] = optional_json(d.device_address_binding);
  j["object_count"] = optional_json(d.object_count);
  j["system_status"] = optional_json(d.system_status);
  j["local_time"] = optional_json(d.local_time);
  j["local_date"] = optional_json(d.local_date);
  j["database_revision"] = optional_json(d.database_revision);
  j["services_supported"] = optional_json(d.services_supported);
  j["object_types_supported"] = optional_json(d.object_types_supported);
  return j;
}

// raw_value is written alongside the decoded value, so both forms reach the output.
OJson to_json(const BacnetPropertyEntry& e) {
  OJson j = OJson::object();
  j["property_name"] = e.property_name;
  j["property_identifier"] = e.property_identifier;
  j["value"] = OJson(to_json(e.value));  // a single key (or a bare string): order is moot
  j["raw_value"] = e.raw_value;
  return j;
}

OJson to_json(const BacnetObjectDetail& d) {
  OJson j = OJson::object();
  j["object_type"] = d.object_type;
  j["object_instance"] = d.object_instance;
  j["object_name"] = optional_json(d.object_name);
  j["description"] = optional_json(d.description);
  j["present_value"] = optional_json(d.present_value);
  j["units"] = optional_json(d.units);
  j["units_symbol"] = optional_json(d.units_symbol);
  j["status_flags"] = optional_json(d.status_flags);
  j["reliability"] = optional_json(d.reliability);
  j["out_of_service"] = optional_json(d.out_of_service);
  // The property list comes last, after the summary fields.
  j["properties"] = to_json_array(d.properties);
  return j;
}

}  // namespace pq_bacnet::types
