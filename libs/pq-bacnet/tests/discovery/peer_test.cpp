// Device inspection, object properties and the object list against an independent BACnet
// implementation (@bacnet-js/client, tests/peer/browse_device.js) as the device on loopback.
#include <gtest/gtest.h>

#include <filesystem>

#include "fake_device.hpp"
#include "peer_process.hpp"
#include "pq_bacnet/discovery.hpp"

namespace pq_bacnet::discovery {
namespace {

// The device instance passed to the peer script and expected back in every answer.
constexpr std::uint32_t kPeerDevice = 3001;

class PeerDevice : public ::testing::Test {
 protected:
  // The test skips, rather than fails, when the npm package is missing. It fails only when an
  // installed peer does not print READY within the default limit.
  void SetUp() override {
    const std::filesystem::path dir = TV_PEER_DIR;
    if (auto missing = testing::peer_missing(dir)) GTEST_SKIP() << *missing;
    port_ = testing::free_loopback_port();
    // The script gets the port to listen on and the device instance to report.
    peer_.emplace((dir / "browse_device.js").string(),
                  std::vector<std::string>{std::to_string(port_), std::to_string(kPeerDevice)});
    ASSERT_TRUE(peer_->wait_ready()) << "the node peer did not start";
  }
  bacnet::Endpoint target() const { return testing::loopback(port_); }

  std::uint16_t port_ = 0;
  // It is optional so that a skipped test never spawns a process. Its destructor stops the script
  // after each test.
  std::optional<testing::PeerProcess> peer_;
};

TEST_F(PeerDevice, InspectDevice) {
  auto got = inspect_device_blocking(target(), kPeerDevice);
  ASSERT_TRUE(got) << got.error().display();
  types::DeviceInspection want;
  want.device_instance = kPeerDevice;
  want.object_name = "bjs-device";
  want.vendor_name = "bacnet-js";
  want.vendor_id = 260;
  want.model_name = "peer-model";
  want.firmware_revision = "1.2.3";
  want.application_software_version = "4.5";
  want.description = "loopback peer";
  // A property the peer answers with an error shows up as the error text in the field, not as an
  // empty field.
  want.location = "Error(2, 32)";
  want.protocol_version = 1;
  want.protocol_revision = 22;
  want.max_apdu_length = 1476;
  // Enumerations, bit strings, times and dates come back as their display text, in the forms
  // pinned here.
  want.segmentation_supported = "Enum(3)";
  want.apdu_timeout = 3000;
  want.number_of_apdu_retries = 3;
  want.system_status = "Enum(0)";
  want.local_time = "14:03:27.05";
  want.local_date = "2024-03-09 (DoW:6)";
  want.database_revision = 7;
  want.services_supported = "Bits(0100)";
  want.object_types_supported = "Bits(101)";
  EXPECT_EQ(*got, want);
}

TEST_F(PeerDevice, ObjectPropertiesOfAnAnalogInput) {
  // Asks for object type 0, instance 1, which comes back as analogInput 1.
  auto got = read_object_properties_blocking(target(), 0, 1);
  ASSERT_TRUE(got) << got.error().display();
  // The outer result is the read; the inner optional must also hold a value for this object.
  ASSERT_TRUE(*got);
  const auto& d = **got;
  EXPECT_EQ(d.object_type, "analogInput");
  EXPECT_EQ(d.object_instance, 1u);
  EXPECT_EQ(d.object_name, "Zone temp");
  EXPECT_EQ(d.description, "A, B");
  EXPECT_EQ(d.present_value, "21.50");
  EXPECT_EQ(d.status_flags, "Bits(0100)");
  EXPECT_EQ(d.units, "Degrees Celsius");
  EXPECT_EQ(d.units_symbol, "°C");
  EXPECT_EQ(d.reliability, "Enum(0)");
  EXPECT_EQ(d.out_of_service, false);
  // Twelve entries, error answers included, so indexes 2, 4 and 8 point at fixed properties.
  ASSERT_EQ(d.properties.size(), 12u);  // one entry per property asked, errors included
  EXPECT_EQ(d.properties[2].property_name, "presentValue");
  EXPECT_EQ(std::get<types::Real>(d.properties[2].value).value, 21.5f);
  EXPECT_EQ(d.properties[4].raw_value, "Degrees Celsius");
  EXPECT_EQ(d.properties[8].property_name, "notificationClass");
  // An error answer keeps its text in `raw_value` and has a Null `value`.
  EXPECT_EQ(d.properties[8].raw_value, "Error(2, 32)");
  EXPECT_TRUE(std::holds_alternative<types::Null>(d.properties[8].value));
}

TEST_F(PeerDevice, OutOfServiceNotBooleanAndUnitWithoutSymbol) {
  auto got = read_object_properties_blocking(target(), 5, 2);
  ASSERT_TRUE(got && *got);
  // A present value that is an enumeration is shown as its display text.
  EXPECT_EQ((*got)->present_value, "Enum(1)");
  // An `out_of_service` that is not a boolean comes back as empty rather than false.
  EXPECT_EQ((*got)->out_of_service, std::nullopt);
  EXPECT_EQ((*got)->units, "No Units");
  // "No Units" has a name but no symbol, so `units_symbol` stays empty.
  EXPECT_EQ((*got)->units_symbol, std::nullopt);
}

TEST_F(PeerDevice, ObjectList) {
  auto got = browse_objects_blocking(target(), kPeerDevice);
  ASSERT_TRUE(got) << got.error().display();
  // The Device's own entry is not in the result; the peer's other objects come back in list order.
  EXPECT_EQ(*got, (std::vector<types::BacnetObjectInfo>{{"analogInput", 1, std::nullopt},
                                                        {"binaryValue", 2, std::nullopt},
                                                        {"multiStateValue", 4, std::nullopt}}));
}

}  // namespace
}  // namespace pq_bacnet::discovery
