// What discovery and the three browsing operations answer: devices heard, Device inspection,
// the object list and one object's properties. Every optional field is JSON null when absent;
// the JSON keys follow the field order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "pq_bacnet/types.hpp"

namespace pq_bacnet::types {

// One entry per device instance heard during discovery, and defaulted equality compares every
// field. ip and port are where the I-Am came from; for an I-Am relayed by a BBMD, they are the
// sending device's address.
struct BacnetDiscoveredDevice {
  std::uint32_t device_instance = 0;
  std::string ip;
  std::uint16_t port = 0;
  std::string vendor_name;
  std::optional<std::string> model_name;
  std::optional<std::string> firmware_version;
  std::optional<std::uint32_t> object_list_count;
  friend bool operator==(const BacnetDiscoveredDevice&, const BacnetDiscoveredDevice&) = default;
};

// One object of a device's Object_List, as browse_objects gives it: the type as text with its
// instance, and its name when one was read.
struct BacnetObjectInfo {
  std::string object_type;
  std::uint32_t object_instance = 0;
  std::optional<std::string> object_name;
  friend bool operator==(const BacnetObjectInfo&, const BacnetObjectInfo&) = default;
};

// Twenty-two optional fields: the two marked never read are left out of the twenty Device
// properties that inspect_device asks for in one ReadPropertyMultiple. So, for example,
// object_count stays absent, and the page can only use the object list for a count.
struct DeviceInspection {
  std::uint32_t device_instance = 0;
  std::optional<std::string> object_name;
  std::optional<std::string> vendor_name;
  std::optional<std::uint32_t> vendor_id;
  std::optional<std::string> model_name;
  std::optional<std::string> firmware_revision;
  std::optional<std::string> application_software_version;
  std::optional<std::string> description;
  std::optional<std::string> location;
  std::optional<std::uint32_t> protocol_version;
  std::optional<std::uint32_t> protocol_revision;
  std::optional<std::uint32_t> max_apdu_length;
  std::optional<std::string> segmentation_supported;
  std::optional<std::uint32_t> apdu_timeout;
  std::optional<std::uint32_t> number_of_apdu_retries;
  std::optional<std::string> device_address_binding;  // never read
  std::optional<std::uint32_t> object_count;          // never read
  std::optional<std::string> system_status;
  std::optional<std::string> local_time;
  std::optional<std::string> local_date;
  std::optional<std::uint32_t> database_revision;
  std::optional<std::string> services_supported;
  std::optional<std::string> object_types_supported;
  friend bool operator==(const DeviceInspection&, const DeviceInspection&) = default;
};

// One property of an object-properties read: value is the page's value for it, and raw_value the
// text kept beside it.
struct BacnetPropertyEntry {
  std::string property_name;
  std::uint32_t property_identifier = 0;
  BacnetValue value = Null{};
  std::string raw_value;
};

// The result of read_object_properties: the main properties as ready texts (present_value, units,
// status_flags), with out_of_service as a flag, and properties listing each entry read.
struct BacnetObjectDetail {
  std::string object_type;
  std::uint32_t object_instance = 0;
  std::optional<std::string> object_name;
  std::optional<std::string> description;
  std::optional<std::string> present_value;
  std::optional<std::string> units;
  std::optional<std::string> units_symbol;
  std::optional<std::string> status_flags;
  std::optional<std::string> reliability;
  std::optional<bool> out_of_service;
  std::vector<BacnetPropertyEntry> properties;
};

nlohmann::ordered_json to_json(const BacnetDiscoveredDevice& device);
nlohmann::ordered_json to_json(const BacnetObjectInfo& info);
nlohmann::ordered_json to_json(const DeviceInspection& inspection);
nlohmann::ordered_json to_json(const BacnetPropertyEntry& entry);
nlohmann::ordered_json to_json(const BacnetObjectDetail& detail);

}  // namespace pq_bacnet::types
