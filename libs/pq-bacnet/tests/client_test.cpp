/*
 * Tests BacnetClient against FakeDevice, a loopback UDP peer whose handler is called for each
 * datagram it receives and may send replies. Every connect sends a probe first, so a device's
 * request log starts with it and a test's own read or write sits at index 1. Device wraps
 * FakeDevice with a fixed answer function, and requests() pulls out the service payloads so tests
 * can compare exact request bytes. Blocking calls are tested directly; async calls go through
 * run(), which drives the coroutine on an rt::Runtime and waits on a promise. Config refusals,
 * retirement and BBMD registration datagrams are covered as well.
 */
#include "pq_bacnet/client.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <limits>

#include <bacnet/services/read_property_multiple.hpp>
#include <pq_protocol/traits.hpp>
#include <rt/rt.hpp>

#include "fake_device.hpp"

namespace {

using namespace std::chrono_literals;
using bacnet::Bytes;
using pq_bacnet::ProtocolError;
using pq_bacnet::client::BacnetClient;
using pq_bacnet::testing::FakeDevice;
using pq_bacnet::testing::Incoming;
namespace pt = pq_bacnet::testing;
namespace ty = pq_bacnet::types;

// Collects the service data of each received datagram that pt::is_request accepts, in arrival
// order; once a client has connected, entry 0 is the probe, so tests count entries to prove
// nothing else went out.
std::vector<Bytes> requests(const FakeDevice& d) {
  std::vector<Bytes> out;
  for (const auto& in : d.received())
    if (pt::is_request(in)) out.push_back(in.service_data());
  return out;
}

// A device that acknowledges the probe and answers everything else with `answer`, which is
// fixed before the device's thread starts.
struct Device {
  // When empty, every non-probe request gets a simple ack for its own service choice, so writes
  // succeed.
  const std::function<Bytes(const bacnet::Apdu&)> answer{};
  // Members are initialised in declaration order, so `answer` is set before this handler, which
  // captures `this`, can run on the device's thread.
  FakeDevice fake{[this](FakeDevice& d, const Incoming& in) {
    if (!pt::is_request(in)) return;
    const auto a = *in.apdu();
    // 12 is the probe's service choice; its reply repeats the first five octets of the probe
    // request checked in ProbesTheDeviceObject, so connect succeeds whatever `answer` does.
    if (a.service_choice == 12) {
      d.send(in.from, pt::complex_ack(a.invoke_id, 12, Bytes{0x0C, 0x02, 0x00, 0x00, 0x64}));
    } else if (answer) {
      d.send(in.from, answer(a));
    } else {
      d.send(in.from, pt::simple_ack(a.invoke_id, a.service_choice));
    }
  }};
};

// Defaults to device 100 on loopback; the port comes from the fake, so each test talks to its own
// device.
ty::BacnetConfig config_for(std::uint16_t port, std::uint32_t device_id = 100, std::string ip = "127.0.0.1") {
  return ty::BacnetConfig{"id", std::move(ip), port, device_id, 1000};
}

TEST(Connect, ProbesTheDeviceObject) {
  Device device;
  auto client = BacnetClient::connect_blocking(config_for(device.fake.port()));
  ASSERT_TRUE(client.has_value()) << client.error().display();
  EXPECT_EQ(client->target().to_string(), "127.0.0.1:" + std::to_string(device.fake.port()));
  EXPECT_NE(client->local_port(), 0);
  // Exactly one request, the probe, reaches the device during connect.
  EXPECT_EQ(requests(device.fake), (std::vector<Bytes>{{0x0C, 0x02, 0x00, 0x00, 0x64, 0x19, 0x4B}}));
}

TEST(Connect, AddressThatDoesNotParse) {
  for (const char* ip : {"localhost", "127.0.0.1:80"}) {
    auto client = BacnetClient::connect_blocking(config_for(47808, 100, ip));
    ASSERT_FALSE(client.has_value());
    EXPECT_EQ(client.error().display(),
              std::string("Invalid config: Invalid address '") + ip + ":47808': invalid socket address syntax");
  }
}

TEST(Connect, SilentDeviceFailsAfterTheProbeDeadline) {
  // A null handler never answers, so the probe must run into its deadline.
  FakeDevice silent(nullptr);
  const auto start = std::chrono::steady_clock::now();
  auto client = BacnetClient::connect_blocking(config_for(silent.port()));
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(client.has_value());
  const std::string addr = "127.0.0.1:" + std::to_string(silent.port());
  EXPECT_EQ(client.error().display(), "Connection failed: No BACnet response from " + addr +
                                          " (device 100) within 3s: Timeout: BACnet confirmed request timeout for " +
                                          addr);
  // The window shows connect waits out the 3 s deadline named in the message, and returns before
  // twice that.
  EXPECT_GE(elapsed, 3s);
  EXPECT_LT(elapsed, 6s);
}

TEST(Connect, RefusedProbeFailsAtOnceWithTheDevicesReason) {
  // The device refuses the probe with error class 1, code 31; the message names both, e.g. "class
  // object (1), code unknown-object (31)", under the same "No BACnet response" wrapper.
  FakeDevice refusing([](FakeDevice& d, const Incoming& in) {
    if (pt::is_request(in)) d.send(in.from, pt::error_pdu(in.apdu()->invoke_id, 12, 1, 31));
  });
  auto client = BacnetClient::connect_blocking(config_for(refusing.port(), 7));
  ASSERT_FALSE(client.has_value());
  const std::string addr = "127.0.0.1:" + std::to_string(refusing.port());
  EXPECT_EQ(client.error().display(), "Connection failed: No BACnet response from " + addr +
                                          " (device 7) within 3s: Read failed: BACnet Error from " + addr +
                                          ": class object (1), code unknown-object (31)");
}

TEST(Connect, DeviceInstanceOutOfRange) {
  FakeDevice silent(nullptr);
  // 4194304 is one past the largest instance the COV builders accept (4194303); the probe cannot
  // be encoded, so the device receives nothing.
  auto client = BacnetClient::connect_blocking(config_for(silent.port(), 4194304));
  ASSERT_FALSE(client.has_value());
  EXPECT_EQ(client.error().display(),
            "Connection failed: No BACnet response from 127.0.0.1:" + std::to_string(silent.port()) +
                " (device 4194304) within 3s: Connection failed: Probe encode: Value out of valid range");
  EXPECT_TRUE(silent.received().empty());
}

ty::BacnetObject tag(std::string name, std::string type, std::uint32_t instance,
                     std::string property = "presentValue") {
  return ty::BacnetObject{std::move(name), std::move(type), instance, std::move(property)};
}

// Failure is only reported through EXPECT_TRUE, not by aborting the test.
BacnetClient connected(Device& device) {
  auto client = BacnetClient::connect_blocking(config_for(device.fake.port()));
  EXPECT_TRUE(client.has_value());
  return std::move(*client);
}

TEST(Read, OneReadPropertyMultipleForTheKnownTags) {
  Device device{[](const bacnet::Apdu& a) {
    using bacnet::PropertyResult;
    using bacnet::Value;
    // Wraps one Value as a property 85 result with no array index.
    auto value = [](Value v) { return PropertyResult{85, std::nullopt, std::vector<Value>{std::move(v)}}; };
    // One result per object in request order, eleven to match the eleven specs sent; (2,n) answer
    // the analog tags, (5,n) the binary ones, (8,1) the device.
    std::vector<bacnet::ReadAccessResult> results = {
        {{2, 1}, {value(0.1f)}},
        {{2, 2}, {value(std::uint64_t{70000})}},
        {{2, 3}, {value(std::int64_t{-5})}},
        {{5, 1}, {value(bacnet::Enumerated{1})}},
        {{5, 2}, {value(true)}},
        {{2, 4}, {value(2.5)}},
        {{8, 1}, {value(std::string("text"))}},
        {{2, 5}, {PropertyResult{85, std::nullopt, bacnet::ErrorInfo{2, 32}}}},
        {{2, 6}, {value(std::uint64_t{0x100000000})}},
        {{2, 7}, {value(std::uint64_t{1})}},
        {{2, 8}, {value(std::uint64_t{2})}},
    };
    return pt::complex_ack(a.invoke_id, 14, *bacnet::encode_read_property_multiple_ack(results));
  }};
  auto client = connected(device);
  const std::vector<ty::BacnetObject> tags = {
      tag("real", "analogValue", 1),
      tag("unsigned3", "av", 2),
      tag("signed", "AV", 3),
      tag("enum", "binaryValue", 1),
      tag("bool", "bv", 2),
      tag("skipped", "no-such-type", 9),
      tag("double", "analogValue", 4),
      tag("text", "device", 1, "objectName"),
      tag("denied", "av", 5),
      tag("wide", "av", 6),
      tag("twice", "av", 7),
      tag("twice", "av", 8, "bogus"),
  };
  auto values = client.read_blocking(tags);
  ASSERT_TRUE(values.has_value()) << values.error().display();
  // The map holds numbers only: 0.1f widened to double gives 0.10000000149011612, the enumerated
  // and boolean values become 1.0, and the string, the error result and 0x100000000 leave no
  // entry; for the duplicate name "twice" the later tag (instance 8, value 2) wins.
  const pq_bacnet::client::ReadMap expected = {
      {"real", 0.10000000149011612},
      {"unsigned3", 70000.0},
      {"signed", -5.0},
      {"enum", 1.0},
      {"bool", 1.0},
      {"double", 2.5},
      {"twice", 2.0},
  };
  EXPECT_EQ(*values, expected);

  const auto sent = requests(device.fake);
  // The probe plus one request carrying every known tag.
  ASSERT_EQ(sent.size(), 2u);
  auto specs = bacnet::decode_read_property_multiple_request(sent[1]);
  ASSERT_TRUE(specs.has_value());
  ASSERT_EQ(specs->size(), 11u);  // the tag of unknown type is left out
  // Index 6 is the "text" tag once "skipped" is dropped; its objectName property is requested as
  // 77.
  EXPECT_EQ((*specs)[6].object, (bacnet::ObjectId{8, 1}));
  EXPECT_EQ((*specs)[6].properties[0].property, 77u);
  EXPECT_EQ((*specs)[10].properties[0].property, 85u);  // unknown property name reads Present_Value
}

TEST(Read, SingleEntryRequestBytes) {
  // A simple ack in place of a complex ack still counts as success but yields no values.
  Device device{[](const bacnet::Apdu& a) { return pt::simple_ack(a.invoke_id, 14); }};
  auto client = connected(device);
  auto values = client.read_blocking({tag("t", "analogValue", 1)});
  ASSERT_TRUE(values.has_value());
  EXPECT_TRUE(values->empty());
  EXPECT_EQ(requests(device.fake).at(1), (Bytes{0x0C, 0x00, 0x80, 0x00, 0x01, 0x1E, 0x09, 0x55, 0x1F}));
}

TEST(Read, NothingIsSentWithoutKnownTags) {
  Device device;
  auto client = connected(device);
  // Neither "nope" nor "analog_value" is a known type spelling, so both tags are dropped and only
  // the probe is in the log.
  auto values = client.read_blocking({tag("a", "nope", 1), tag("b", "analog_value", 1)});
  ASSERT_TRUE(values.has_value());
  EXPECT_TRUE(values->empty());
  EXPECT_EQ(requests(device.fake).size(), 1u);
}

TEST(Read, InstanceOutOfRange) {
  Device device;
  auto client = connected(device);
  // Unlike an unknown type, an unencodable instance fails the whole read instead of dropping the
  // tag.
  auto values = client.read_blocking({tag("a", "av", 4194304)});
  ASSERT_FALSE(values.has_value());
  EXPECT_EQ(values.error().display(), "Read failed: RPM encode: Value out of valid range");
}

// Each case uses a fresh device and client, so request index 1 is the write; the expected bytes
// show the encoding follows object type and property, and the outOfService property is matched
// under camelCase, snake_case and upper-case spellings alike.
TEST(Write, ValueEncodingByObjectAndProperty) {
  const struct {
    ty::BacnetObject tag;
    ty::BacnetValue value;
    Bytes request;
  } cases[] = {
      {tag("t", "analogValue", 1),
       ty::Float64{21.5},
       {0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x44, 0x41, 0xAC, 0x00, 0x00, 0x3F}},
      {tag("t", "av", 1),
       ty::Boolean{true},
       {0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x44, 0x3F, 0x80, 0x00, 0x00, 0x3F}},
      {tag("t", "av", 1),
       ty::Unsigned{16777217},
       {0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x44, 0x4B, 0x80, 0x00, 0x00, 0x3F}},
      {tag("t", "binaryOutput", 2),
       ty::Float64{1.0},
       {0x0C, 0x01, 0x00, 0x00, 0x02, 0x19, 0x55, 0x3E, 0x91, 0x01, 0x3F}},
      {tag("t", "bv", 2), ty::Boolean{false}, {0x0C, 0x01, 0x40, 0x00, 0x02, 0x19, 0x55, 0x3E, 0x91, 0x00, 0x3F}},
      {tag("t", "multiStateValue", 3),
       ty::Float64{3.0},
       {0x0C, 0x04, 0xC0, 0x00, 0x03, 0x19, 0x55, 0x3E, 0x21, 0x03, 0x3F}},
      {tag("t", "bv", 2, "outOfService"),
       ty::Float64{1.0},
       {0x0C, 0x01, 0x40, 0x00, 0x02, 0x19, 0x51, 0x3E, 0x11, 0x3F}},
      {tag("t", "av", 1, "out_of_service"),
       ty::Boolean{false},
       {0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x51, 0x3E, 0x10, 0x3F}},
      {tag("t", "ai", 1, "OUTOFSERVICE"),
       ty::Unsigned{1},
       {0x0C, 0x00, 0x00, 0x00, 0x01, 0x19, 0x51, 0x3E, 0x11, 0x3F}},
      {tag("t", "Loop", 4, "outOfService"),
       ty::Float64{0.0},
       {0x0C, 0x03, 0x00, 0x00, 0x04, 0x19, 0x51, 0x3E, 0x10, 0x3F}},
  };
  for (const auto& c : cases) {
    Device device;
    auto client = connected(device);
    auto r = client.write_blocking(c.tag, c.value);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    EXPECT_EQ(requests(device.fake).at(1), c.request) << c.tag.object_type;
  }
}

TEST(Write, RefusedBeforeAnythingIsSent) {
  // All cases share one client and each must be refused locally, so the log ends with only the
  // probe; 4294967296 is 2^32, and the "mv" infinity case shows finiteness is checked before the
  // multi-state rule.
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    ty::BacnetObject tag;
    ty::BacnetValue value;
    std::string error;
  } cases[] = {
      {tag("t", "analog_value", 1), ty::Float64{1}, "Invalid config: Unknown object type: analog_value"},
      {tag("t", "av", 1, "presentvalu"), ty::Float64{1}, "Invalid config: Unknown property: presentvalu"},
      {tag("t", "av", 1), ty::String{"x"},
       "Invalid config: Cannot write a String value: only numbers and truth values can be written"},
      {tag("t", "av", 1), ty::Null{},
       "Invalid config: Cannot write a Null value: only numbers and truth values can be written"},
      {tag("t", "av", 1), ty::Float64{std::nan("")},
       "Invalid config: Cannot write a value that is not a finite number"},
      {tag("t", "av", 1), ty::Real{std::numeric_limits<float>::infinity()},
       "Invalid config: Cannot write a value that is not a finite number"},
      {tag("t", "av", 1), ty::Double{1e300}, "Invalid config: Value 1e+300 is outside the range of a REAL"},
      {tag("t", "bi", 1), ty::Float64{2},
       "Invalid config: Binary present value must be 0 (inactive) or 1 (active), not 2"},
      {tag("t", "bo", 1), ty::Float64{0.5},
       "Invalid config: Binary present value must be 0 (inactive) or 1 (active), not 0.5"},
      {tag("t", "mo", 1), ty::Float64{0},
       "Invalid config: Multi-state present value must be a whole number from 1, not 0"},
      {tag("t", "mi", 1), ty::Float64{1.5},
       "Invalid config: Multi-state present value must be a whole number from 1, not 1.5"},
      {tag("t", "mv", 1), ty::Float64{inf}, "Invalid config: Cannot write a value that is not a finite number"},
      {tag("t", "mv", 1), ty::Double{4294967296.0},
       "Invalid config: Multi-state present value must be a whole number from 1, not 4294967296"},
      {tag("t", "av", 1, "outOfService"), ty::Float64{2},
       "Invalid config: Boolean property value must be 0 (false) or 1 (true), not 2"},
      {tag("t", "bv", 1, "outOfService"), ty::Float64{0.5},
       "Invalid config: Boolean property value must be 0 (false) or 1 (true), not 0.5"},
  };
  Device device;
  auto client = connected(device);
  for (const auto& c : cases) {
    auto r = client.write_blocking(c.tag, c.value);
    ASSERT_FALSE(r.has_value()) << c.error;
    EXPECT_EQ(r.error().display(), c.error);
  }
  EXPECT_EQ(requests(device.fake).size(), 1u);  // only the probe
}

TEST(Write, DeviceErrorIsAWriteFailure) {
  // Writes are answered with error class 2, code 40.
  Device device{[](const bacnet::Apdu& a) { return pt::error_pdu(a.invoke_id, 15, 2, 40); }};
  auto client = connected(device);
  auto r = client.write_blocking(tag("t", "av", 1), ty::Float64{1});
  ASSERT_FALSE(r.has_value());
  // A device error on a write is classed WriteFailed, with the code named in its text.
  EXPECT_EQ(r.error().kind(), ProtocolError::Kind::WriteFailed);
  EXPECT_NE(r.error().text().find("code write-access-denied (40)"), std::string::npos);
}

TEST(Retire, NoRequestGoesOutAfterwards) {
  Device device;
  auto client = connected(device);
  // The copy shares retirement with the original: retiring through `client` makes the copy's read
  // and write fail with "Not connected" before anything is sent.
  const auto copy = client;
  client.retire_token().retire();
  auto r = copy.read_blocking({tag("a", "av", 1)});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "Not connected");
  auto w = copy.write_blocking(tag("a", "av", 1), ty::Float64{1});
  ASSERT_FALSE(w.has_value());
  EXPECT_EQ(w.error().display(), "Not connected");
  EXPECT_EQ(requests(device.fake).size(), 1u);
}

// Spawns the awaitable on the runtime and blocks the calling thread for its result; the promise
// lives on this frame and is captured by reference, and future.get() does not return before
// set_value has run.
template <class R>
R run(rt::Runtime& runtime, asio::awaitable<R> task) {
  std::promise<R> promise;
  auto future = promise.get_future();
  runtime.spawn([](asio::awaitable<R> t, std::promise<R>& p) -> asio::awaitable<void> {
    p.set_value(co_await std::move(t));
  }(std::move(task), promise));
  // The 20 s wait turns a hang into a test failure.
  EXPECT_EQ(future.wait_for(20s), std::future_status::ready);
  return future.get();
}

TEST(Async, ConnectReadWriteOnTheBlockingPool) {
  Device device{[](const bacnet::Apdu& a) {
    // Writes get a simple ack; reads get one result of 21.5f, which is exact as a double, so
    // at("x") equals 21.5.
    if (a.service_choice == 15) return pt::simple_ack(a.invoke_id, 15);
    std::vector<bacnet::ReadAccessResult> results = {
        {{0, 1}, {bacnet::PropertyResult{85, std::nullopt, std::vector<bacnet::Value>{21.5f}}}}};
    return pt::complex_ack(a.invoke_id, 14, *bacnet::encode_read_property_multiple_ack(results));
  }};
  rt::Runtime runtime(2, 2);
  auto client = run(runtime, BacnetClient::connect(runtime, config_for(device.fake.port())));
  ASSERT_TRUE(client.has_value()) << client.error().display();
  auto values = run(runtime, client->read(runtime, {tag("x", "ai", 1)}));
  ASSERT_TRUE(values.has_value()) << values.error().display();
  EXPECT_EQ(values->at("x"), 21.5);
  auto written = run(runtime, client->write(runtime, tag("x", "av", 1), ty::Float64{2}));
  EXPECT_TRUE(written.has_value());
  // Compile-time check that BacnetClient meets the ProtocolClient concept.
  static_assert(pq_protocol::traits::ProtocolClient<BacnetClient>);
}

TEST(RegisterBbmd, SendsOneRegistration) {
  const struct {
    std::uint16_t ttl;
    Bytes datagram;
  } cases[] = {{300, {0x81, 0x05, 0x00, 0x06, 0x01, 0x2C}}, {0, {0x81, 0x05, 0x00, 0x06, 0x00, 0x00}}};
  for (const auto& c : cases) {
    FakeDevice bbmd(nullptr);
    auto r = pq_bacnet::client::register_bbmd("127.0.0.1", bbmd.port(), c.ttl);
    ASSERT_TRUE(r.has_value()) << r.error().display();
    // The null-handler device only records; wait for the datagram before inspecting it.
    ASSERT_TRUE(bbmd.wait_for_count(1));
    EXPECT_EQ(bbmd.received().at(0).datagram, c.datagram);
  }
}

TEST(RegisterBbmd, HostNameIsRefused) {
  // A host name fails address parsing, as "localhost" does for connect.
  auto r = pq_bacnet::client::register_bbmd("bbmd.example", 47808, 300);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().display(), "Invalid config: Invalid BBMD addr: invalid socket address syntax");
}

}  // namespace
