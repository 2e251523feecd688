// Tag reads against devices that take small APDUs: each request and its answer fit, and the
// numbers come back in tag order however the read was cut.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <bacnet/property.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_property_multiple.hpp>

#include "fake_device.hpp"
#include "pq_bacnet/client.hpp"

namespace {

using bacnet::Bytes;
using pq_bacnet::client::BacnetClient;
using pq_bacnet::testing::FakeDevice;
using pq_bacnet::testing::Incoming;
namespace pt = pq_bacnet::testing;
namespace ty = pq_bacnet::types;

constexpr std::uint8_t kReadPropertyService = 12;
constexpr std::uint8_t kReadPropertyMultiple = 14;

constexpr std::uint32_t kLongTextInstance = 999;

// Analog Value N's property is N + 0.5 (a REAL); kLongTextInstance's is a text of 600 characters.
Bytes rpm_answer(const std::vector<bacnet::ReadAccessSpecification>& specs) {
  std::vector<bacnet::ReadAccessResult> results;
  for (const auto& s : specs) {
    const bacnet::Value value = s.object.instance == kLongTextInstance
                                    ? bacnet::Value{std::string(600, 'x')}
                                    : bacnet::Value{static_cast<float>(s.object.instance) + 0.5f};
    results.push_back(
        {s.object, {bacnet::PropertyResult{s.properties.at(0).property, std::nullopt, std::vector{value}}}});
  }
  return *bacnet::encode_read_property_multiple_ack(results);
}

struct DeviceScript {
  std::optional<std::uint64_t> reported_max_apdu;  // Max_APDU_Length_Accepted; none: refused
  std::size_t accepted_apdu = 1476;                // a longer request or answer is aborted
};

// A device that does not segment: a request or answer longer than its APDU is aborted with
// segmentation-not-supported.
class SmallApduDevice {
 public:
  explicit SmallApduDevice(DeviceScript script) : script_(script) {}
  std::uint16_t port() const { return fake_.port(); }
  std::vector<Incoming> requests_of(std::uint8_t service) const {
    std::vector<Incoming> out;
    for (const auto& in : fake_.received())
      if (pt::is_request(in) && in.apdu()->service_choice == service) out.push_back(in);
    return out;
  }

 private:
  void handle(FakeDevice& d, const Incoming& in) const {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    const Bytes data = in.service_data();
    if (a.service_choice == kReadPropertyService) {
      auto rp = bacnet::decode_read_property_request(data);
      if (rp && rp->property == bacnet::property::max_apdu_length_accepted) {
        if (!script_.reported_max_apdu) return d.send(in.from, pt::error_pdu(a.invoke_id, 12, 2, 32));
        const bacnet::ReadPropertyAck ack{rp->object, rp->property, std::nullopt, {*script_.reported_max_apdu}};
        return d.send(in.from, pt::complex_ack(a.invoke_id, 12, *bacnet::encode_read_property_ack(ack)));
      }
      return d.send(in.from, pt::complex_ack(a.invoke_id, 12, Bytes{0x0C, 0x02, 0x00, 0x00, 0x64}));  // the probe
    }
    auto specs = bacnet::decode_read_property_multiple_request(data);
    if (!specs) return;
    const Bytes answer = rpm_answer(*specs);
    if (4 + data.size() > script_.accepted_apdu || 3 + answer.size() > script_.accepted_apdu)
      return d.send(in.from, pt::abort_pdu(a.invoke_id, 4));
    d.send(in.from, pt::complex_ack(a.invoke_id, kReadPropertyMultiple, answer));
  }

  DeviceScript script_;
  FakeDevice fake_{[this](FakeDevice& d, const Incoming& in) { handle(d, in); }};  // last: starts the thread
};

std::vector<ty::BacnetObject> analog_values(std::size_t n) {
  std::vector<ty::BacnetObject> tags;
  for (std::size_t i = 0; i < n; ++i)
    tags.push_back({"t" + std::to_string(i), "analogValue", static_cast<std::uint32_t>(i), "presentValue"});
  return tags;
}

TEST(ReadSplit, EveryRequestAndAnswerFitsAndTheNumbersComeBackInOrder) {
  struct Case {
    const char* what;
    DeviceScript script;
    std::size_t tags;
    std::size_t aborts;  // requests the device aborted as too large, both reads
  } cases[] = {
      {"reports 128 octets", {128, 128}, 150, 0},
      {"reports 206 octets, 500 tags", {206, 206}, 500, 0},
      {"reports 1476 but takes 200", {1476, 200}, 150, 28},
      {"refuses the property, takes 480", {std::nullopt, 480}, 150, 0},
      {"reports 50 octets, a small read", {50, 50}, 12, 1},
  };
  for (const auto& c : cases) {
    SmallApduDevice device(c.script);
    auto client = BacnetClient::connect_blocking({"id", "127.0.0.1", device.port(), 100, 1000});
    ASSERT_TRUE(client) << c.what << ": " << client.error().display();

    const auto tags = analog_values(c.tags);
    for (int round = 0; round < 2; ++round) {
      auto values = client->read_blocking(tags);
      ASSERT_TRUE(values) << c.what << ": " << values.error().display();
      ASSERT_EQ(values->size(), c.tags) << c.what;
      for (std::size_t i = 0; i < c.tags; ++i)
        EXPECT_EQ(values->at("t" + std::to_string(i)), static_cast<double>(i) + 0.5) << c.what;
    }

    // Max_APDU_Length_Accepted is read once for the connection; the probe is the other ReadProperty.
    EXPECT_EQ(device.requests_of(kReadPropertyService).size(), 2u) << c.what;
    std::size_t aborted = 0;
    std::uint32_t next_instance = 0;
    for (const auto& in : device.requests_of(kReadPropertyMultiple)) {
      const Bytes data = in.service_data();
      auto specs = bacnet::decode_read_property_multiple_request(data);
      ASSERT_TRUE(specs) << c.what;
      if (4 + data.size() > c.script.accepted_apdu || 3 + rpm_answer(*specs).size() > c.script.accepted_apdu) {
        ++aborted;
        continue;
      }
      for (const auto& s : *specs) {  // the answered requests cover the tags in order, each once per round
        EXPECT_EQ(s.object.instance, next_instance) << c.what;
        next_instance = static_cast<std::uint32_t>((next_instance + 1) % c.tags);
      }
    }
    EXPECT_EQ(aborted, c.aborts) << c.what;
    EXPECT_EQ(next_instance, 0u) << c.what;
  }
}

// A tag whose answer does not fit even alone has no number; the others are read.
TEST(ReadSplit, ATagTooLargeAloneHasNoNumber) {
  SmallApduDevice device({std::nullopt, 480});
  auto client = BacnetClient::connect_blocking({"id", "127.0.0.1", device.port(), 100, 1000});
  ASSERT_TRUE(client) << client.error().display();
  auto tags = analog_values(3);
  tags[1].object_instance = kLongTextInstance;
  auto values = client->read_blocking(tags);
  ASSERT_TRUE(values) << values.error().display();
  EXPECT_EQ(*values, (pq_bacnet::client::ReadMap{{"t0", 0.5}, {"t2", 2.5}}));
  EXPECT_EQ(device.requests_of(kReadPropertyMultiple).size(), 5u);  // [0, 3), then [0], [1, 3), [1], [2]
}

}  // namespace
