/*
 * Checks the JSON shape of the discovery types: which keys appear and in what order, how empty
 * optionals appear, and how each property value variant is written. Each test compares either the
 * whole `dump()` text or the key sequence from `items()`, so any change to key order, key names or
 * number formatting fails here.
 */
#include <gtest/gtest.h>
#include <pq_bacnet/json.hpp>

#include <limits>

#include "pq_bacnet/discovery_types.hpp"

namespace pq_bacnet::types {
namespace {

// One device with its three optional fields left empty: each one must still appear as an explicit
// `null`, not be dropped.
TEST(InspectionJson, DiscoveredDeviceKeysInOrder) {
  BacnetDiscoveredDevice d{1234, "10.250.0.2", 47808, "ASHRAE", {}, {}, {}};
  // Comparing the whole `dump()` text pins key order, so the array keeps the field order of the
  // struct rather than sorting keys.
  EXPECT_EQ(to_json_array(std::vector{d}).dump(),
            R"([{"device_instance":1234,"ip":"10.250.0.2","port":47808,"vendor_name":"ASHRAE",)"
            R"("model_name":null,"firmware_version":null,"object_list_count":null}])");
  // An empty vector gives an empty array `[]`, never `null`.
  EXPECT_EQ(to_json_array(std::vector<BacnetDiscoveredDevice>{}).dump(), "[]");
}

// An empty object name becomes `null` after the type and the instance.
TEST(InspectionJson, ObjectInfo) {
  EXPECT_EQ(to_json(BacnetObjectInfo{"analogInput", 3, {}}).dump(),
            R"({"object_type":"analogInput","object_instance":3,"object_name":null})");
}

// Only three fields are set. Every other key must still be present, in this fixed order.
TEST(InspectionJson, DeviceInspectionKeysInOrder) {
  DeviceInspection d;
  d.device_instance = 7;
  d.vendor_id = 7;
  d.object_name = "Plant";
  const auto j = to_json(d);
  std::vector<std::string> keys;
  // `items()` walks keys in the order the JSON object holds them, which here is the order
  // `to_json` inserted them.
  for (const auto& [k, v] : j.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"device_instance",
                                            "object_name",
                                            "vendor_name",
                                            "vendor_id",
                                            "model_name",
                                            "firmware_revision",
                                            "application_software_version",
                                            "description",
                                            "location",
                                            "protocol_version",
                                            "protocol_revision",
                                            "max_apdu_length",
                                            "segmentation_supported",
                                            "apdu_timeout",
                                            "number_of_apdu_retries",
                                            "device_address_binding",
                                            "object_count",
                                            "system_status",
                                            "local_time",
                                            "local_date",
                                            "database_revision",
                                            "services_supported",
                                            "object_types_supported"}));
  EXPECT_EQ(j["object_name"], "Plant");
  EXPECT_EQ(j["vendor_id"], 7);
  // Fields that were never set come out as `null`, never as an empty string or zero.
  EXPECT_TRUE(j["device_address_binding"].is_null());
  EXPECT_TRUE(j["object_count"].is_null());
}

// One property entry for each value shape: a finite Real, Null, and a NaN Real.
TEST(InspectionJson, ObjectDetailWithEntries) {
  BacnetObjectDetail d;
  d.object_type = "analogInput";
  d.object_instance = 1;
  d.present_value = "21.50";
  d.units = "Degrees Celsius";
  d.units_symbol = "°C";
  d.out_of_service = false;
  d.properties.push_back({"presentValue", 85, Real{21.5f}, "21.50"});
  // A Null value with an error text keeps that text in `raw_value`, while `value` is just the
  // string "Null".
  d.properties.push_back({"objectName", 77, Null{}, "Error(2, 32)"});
  // A NaN Real is written as `{"Real":null}`, because JSON has no NaN; `raw_value` keeps "NaN".
  d.properties.push_back({"highLimit", 45, Real{std::numeric_limits<float>::quiet_NaN()}, "NaN"});
  // The `j` delimiter lets the raw strings contain `)"` without ending early.
  EXPECT_EQ(to_json(d).dump(),
            R"j({"object_type":"analogInput","object_instance":1,"object_name":null,"description":null,)j"
            R"j("present_value":"21.50","units":"Degrees Celsius","units_symbol":"°C","status_flags":null,)j"
            R"j("reliability":null,"out_of_service":false,"properties":[)j"
            R"j({"property_name":"presentValue","property_identifier":85,"value":{"Real":21.5},"raw_value":"21.50"},)j"
            R"j({"property_name":"objectName","property_identifier":77,"value":"Null","raw_value":"Error(2, 32)"},)j"
            R"j({"property_name":"highLimit","property_identifier":45,"value":{"Real":null},"raw_value":"NaN"}]})j");
}

}  // namespace
}  // namespace pq_bacnet::types
