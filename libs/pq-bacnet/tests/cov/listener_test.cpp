// The listener's passes on a loopback socket, against scripted devices: what it subscribes and
// cancels, which notifications it emits, what it acknowledges, and how it ends.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <bacnet/apdu.hpp>
#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/cov.hpp>

#include "fake_device.hpp"
#include "golden_frames.hpp"
#include "listener_harness.hpp"

namespace pq_bacnet::cov {
namespace {

using namespace std::chrono_literals;
using bacnet::Bytes;
using testing::FakeDevice;
using testing::ListenerHarness;

// Both objects are Analog Values, and only kAv1 is ever wanted. kAv2 is therefore the object a
// device reports with no subscription behind it.
const bacnet::ObjectId kAv1{bacnet::object_type::analog_value, 1};
const bacnet::ObjectId kAv2{bacnet::object_type::analog_value, 2};

// The fields are process id, object type name, instance, lifetime (3600 s here), confirmed flag
// and active, which is set to true. With the defaults, wanted(7) should reach the device as the
// request {7, kAv1, false, 3600}.
CovSubscriptionInfo wanted(std::uint32_t id, const char* type = "analogValue", std::uint32_t instance = 1,
                           bool confirmed = false) {
  return {id, type, instance, 3600, confirmed, true};
}

// A notification as a device sends it: Present_Value REAL `value`.
Bytes notification(std::uint32_t process, bacnet::ObjectId object, float value,
                   std::optional<std::uint8_t> confirmed_invoke_id = std::nullopt,
                   std::optional<bacnet::NetworkAddress> source = std::nullopt) {
  // The initiating device is 100 and 3600 s remain. There is one property, 85, whose single value
  // is the REAL, with no array index and no priority.
  const bacnet::CovNotification n{
      process, {bacnet::object_type::device, 100}, object, 3600, {{85, {}, {bacnet::Value{value}}, {}}}};
  const auto data = *bacnet::encode_cov_notification(n);
  bacnet::Npdu header;
  header.source = source;
  // The NPDU's expecting-reply bit follows the APDU kind, so a confirmed notification is one the
  // listener must answer.
  header.expecting_reply = confirmed_invoke_id.has_value();
  Bytes p;
  (void)bacnet::encode_npdu(p, header);
  if (confirmed_invoke_id) {
    bacnet::encode_confirmed_request(p, *confirmed_invoke_id, bacnet::confirmed_service::confirmed_cov_notification,
                                     data);
  } else {
    bacnet::encode_unconfirmed_request(p, bacnet::unconfirmed_service::unconfirmed_cov_notification, data);
  }
  // The result is an Original-Unicast-NPDU datagram, the form a device sends straight to the
  // listener.
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, p);
}

// `datagram` relayed as a BBMD relays it: a Forwarded-NPDU that names `origin` as its source.
Bytes forwarded_from(const bacnet::Endpoint& origin, const Bytes& datagram) {
  const bacnet::BipAddress named{{127, 0, 0, 1}, origin.port()};
  return *bacnet::encode_forwarded_npdu(named, bacnet::ByteSpan(datagram).subspan(4));
}

// Gives nullopt when the datagram holds no APDU, another PDU type or service, or data that does
// not decode. Comparing the result with a request therefore fails, instead of passing, on any
// other datagram.
std::optional<bacnet::SubscribeCovRequest> subscription_in(const testing::Incoming& in) {
  auto a = in.apdu();
  if (!a || a->type != bacnet::PduType::ConfirmedRequest ||
      a->service_choice != bacnet::confirmed_service::subscribe_cov)
    return std::nullopt;
  auto q = bacnet::decode_subscribe_cov_request(a->data);
  if (!q) return std::nullopt;
  return *q;
}

// If nothing was emitted, at(0) throws. If the first value is not a REAL, std::get throws. Either
// one fails the test.
float value_of(const CovNotification& n) { return std::get<types::Real>(n.values.at(0).value).value; }

TEST(CovListener, SubscribesOnceAndCancelsWithTheIdItSent) {
  FakeDevice device(nullptr);
  ListenerHarness app;
  app.set_target(device.endpoint());
  // Only id 7 describes something that can be put into a request. Ids 8 and 9 must produce nothing
  // at the device, across any number of passes.
  app.set_wanted({wanted(7), wanted(8, "nope", 2), wanted(9, "av", 4194304)});
  const auto listener = app.start_on_loopback();

  ASSERT_TRUE(device.wait_for_count(1));
  std::this_thread::sleep_for(600ms);  // two passes or more
  auto got = device.received();
  ASSERT_EQ(got.size(), 1u) << "sent again, or sent what cannot be built";
  EXPECT_EQ(got[0].from, listener);
  EXPECT_EQ(subscription_in(got[0]), (bacnet::SubscribeCovRequest{7, kAv1, false, 3600}));

  // A new identifier for the same object, once sent, changes nothing at the device.
  app.set_wanted({wanted(10), wanted(8, "nope", 2)});
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(device.received().size(), 1u);

  // Removing id 10 leaves kAv1 unwanted, and that triggers the cancellation.
  app.set_wanted({wanted(8, "nope", 2)});
  ASSERT_TRUE(device.wait_for_count(2));
  got = device.received();
  // A cancellation is the same request with the confirmed flag and the lifetime left out. It names
  // 7, the id the device actually holds, not the 10 that replaced it.
  EXPECT_EQ(subscription_in(got[1]), (bacnet::SubscribeCovRequest{7, kAv1, {}, {}}));
  // The length shows that the two optional fields are absent from the frame, not encoded with
  // empty content.
  EXPECT_EQ(got[1].datagram.size(), 17u);

  // Id 8 is still wanted at stop, yet no further datagram is expected.
  ASSERT_TRUE(app.stop());
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(device.received().size(), 2u) << "nothing is sent on ending";
}

TEST(CovListener, EmitsOnlyTheDevicesNotificationsForItsOwnSubscriptions) {
  FakeDevice device(nullptr);
  FakeDevice stranger(nullptr);
  ListenerHarness app;
  app.set_target(device.endpoint());
  app.set_wanted({wanted(7)});
  const auto listener = app.start_on_loopback();
  ASSERT_TRUE(device.wait_for_count(1));

  // The process and object are right but the sender is wrong: the UDP source must be the target.
  stranger.send(listener, notification(7, kAv1, 99.0f));
  std::this_thread::sleep_for(100ms);
  device.send(listener, notification(8, kAv1, 98.0f));  // another process
  device.send(listener, notification(7, kAv2, 97.0f));  // an object not subscribed
  auto real = notification(7, kAv1, 96.0f);
  // Every strict prefix of a valid datagram, from zero octets up to one short of the full length,
  // is sent and must be dropped.
  for (std::size_t n = 0; n < real.size(); ++n) device.send(listener, Bytes(real.data(), real.data() + n));
  auto garbled = real;
  garbled[10] = 0x1B;  // the initiating device's tag now claims three octets
  device.send(listener, garbled);
  // Of everything sent in this test, only this notification and the last one come from the device,
  // intact, for process 7 and kAv1.
  device.send(listener, notification(7, kAv1, 1.0f));
  stranger.send(listener, notification(7, kAv1, 95.0f));
  device.send(listener, notification(7, kAv1, 2.0f));

  // The test waits for two, pauses, then asks for three with no wait, which catches a third
  // emission that arrives late.
  auto emitted = app.wait_emitted(2);
  std::this_thread::sleep_for(300ms);
  emitted = app.wait_emitted(3, 0ms);
  ASSERT_EQ(emitted.size(), 2u);
  EXPECT_EQ(value_of(emitted[0]), 1.0f);
  EXPECT_EQ(value_of(emitted[1]), 2.0f);
  EXPECT_EQ(emitted[0].monitored_object_type, "analogValue");
  EXPECT_EQ(emitted[0].subscriber_process_identifier, 7u);
}

// Only the UDP source counts: a third host that wraps a notification in a Forwarded-NPDU naming
// the device is not the device; a Forwarded-NPDU that comes from the device itself still counts.
TEST(CovListener, AForwardedNotificationCountsOnlyFromTheDevicesOwnAddress) {
  FakeDevice device(nullptr);
  FakeDevice third_host(nullptr);
  ListenerHarness app;
  app.set_target(device.endpoint());
  app.set_wanted({wanted(7, "analogValue", 1, true)});
  const auto listener = app.start_on_loopback();
  ASSERT_TRUE(device.wait_for_count(1));

  // The relayed copy names the device, but its UDP source is third_host, so it must be dropped.
  // The confirmed copy that follows must also go unacknowledged.
  third_host.send(listener, forwarded_from(device.endpoint(), notification(7, kAv1, 99.0f)));
  third_host.send(listener, forwarded_from(device.endpoint(), notification(7, kAv1, 98.0f, 0x41)));
  // The wrapping is the same, but now the UDP source is the device itself.
  device.send(listener, forwarded_from(device.endpoint(), notification(7, kAv1, 1.0f)));

  auto emitted = app.wait_emitted(1);
  std::this_thread::sleep_for(300ms);
  emitted = app.wait_emitted(2, 0ms);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(value_of(emitted[0]), 1.0f);
  // The device should still hold only the subscription it was sent.
  EXPECT_EQ(device.received().size(), 1u) << "a forged confirmed notification is not acknowledged";
  EXPECT_TRUE(third_host.received().empty());
}

// A Boolean written with a length field above 1 (0x12; 0x15 and its length octet) is true.
TEST(CovListener, EmitsABooleanOfAnyLengthFieldAsTrue) {
  FakeDevice device(nullptr);
  ListenerHarness app;
  app.set_target(device.endpoint());
  app.set_wanted({wanted(7)});
  const auto listener = app.start_on_loopback();
  ASSERT_TRUE(device.wait_for_count(1));

  // Process 7, device 100, Analog Value 1, 3600 s; Present_Value holding `value`.
  const auto unconfirmed = [](const Bytes& value) {
    Bytes d = {0x81, 0x0A, 0x00, 0x00, 0x01, 0x00, 0x10, 0x02, 0x09, 0x07, 0x1C, 0x02, 0x00, 0x00,
               0x64, 0x2C, 0x00, 0x80, 0x00, 0x01, 0x3A, 0x0E, 0x10, 0x4E, 0x09, 0x55, 0x2E};
    d.insert(d.end(), value.begin(), value.end());
    d.insert(d.end(), {0x2F, 0x4F});
    // Only the low octet of the BVLC length is set to the final size. That suffices because d[2]
    // stays zero and the datagram stays far below 256 octets.
    d[3] = static_cast<std::uint8_t>(d.size());
    return d;
  };
  device.send(listener, unconfirmed({0x12}));
  device.send(listener, unconfirmed({0x15, 0x00}));

  const auto emitted = app.wait_emitted(2);
  ASSERT_EQ(emitted.size(), 2u);
  for (const auto& n : emitted) {
    EXPECT_EQ(n.monitored_object_type, "analogValue");
    // Both length fields must give the same value and the same JSON, raw text included.
    EXPECT_EQ(to_json(n.values.at(0)).dump(),
              R"({"property_name":"presentValue","value":{"Boolean":true},"raw_value":"true"})");
  }
}

TEST(CovListener, AcknowledgesTheDevicesConfirmedNotifications) {
  FakeDevice device(nullptr);
  FakeDevice stranger(nullptr);
  ListenerHarness app;
  app.set_target(device.endpoint());
  app.set_wanted({wanted(7, "analogValue", 1, true)});
  const auto listener = app.start_on_loopback();
  ASSERT_TRUE(device.wait_for_count(1));
  // The confirmed flag from wanted(..., true) reaches the device inside the request.
  EXPECT_EQ(subscription_in(device.received()[0])->issue_confirmed_notifications, true);

  device.send(listener, notification(7, kAv1, 1.0f, 0x33));
  ASSERT_TRUE(device.wait_for_count(2));
  // The acknowledgement goes to the device from the listener's own socket and echoes the
  // notification's invoke id 0x33.
  EXPECT_EQ(device.received()[1].datagram, (Bytes{0x81, 0x0A, 0x00, 0x09, 0x01, 0x00, 0x20, 0x33, 0x01}));
  EXPECT_EQ(device.received()[1].from, listener);

  // Through a router: the answer goes back to the network and MAC it came from.
  device.send(listener, notification(7, kAv1, 2.0f, 0x34, bacnet::NetworkAddress{5, {0x21}}));
  ASSERT_TRUE(device.wait_for_count(3));
  EXPECT_EQ(device.received()[2].datagram,
            (Bytes{0x81, 0x0A, 0x00, 0x0E, 0x01, 0x20, 0x00, 0x05, 0x01, 0x21, 0xFF, 0x20, 0x34, 0x01}));
  // Both the direct notification and the routed one are emitted.
  EXPECT_EQ(app.wait_emitted(2).size(), 2u);

  // A confirmed notification from another host gets neither an acknowledgement nor an emission.
  stranger.send(listener, notification(7, kAv1, 3.0f, 0x35));
  std::this_thread::sleep_for(400ms);
  EXPECT_TRUE(stranger.received().empty());
  EXPECT_EQ(app.emitted_count(), 2u);
}

TEST(CovListener, ANewDeviceStartsFromNothingAndTheOldOneIsNotCancelled) {
  FakeDevice first(nullptr);
  FakeDevice second(nullptr);
  ListenerHarness app;
  app.set_target(first.endpoint());
  app.set_wanted({wanted(7)});
  const auto listener = app.start_on_loopback();
  ASSERT_TRUE(first.wait_for_count(1));

  // Switching the target sends a fresh subscription with the same id 7 to the new device, with no
  // cancellation at the old one.
  app.set_target(second.endpoint());
  ASSERT_TRUE(second.wait_for_count(1));
  EXPECT_EQ(subscription_in(second.received()[0]), (bacnet::SubscribeCovRequest{7, kAv1, false, 3600}));
  // After the switch, only the current target's notifications count, so the one from first is
  // dropped.
  first.send(listener, notification(7, kAv1, 1.0f));
  second.send(listener, notification(7, kAv1, 2.0f));
  auto emitted = app.wait_emitted(1);
  ASSERT_EQ(emitted.size(), 1u);
  EXPECT_EQ(value_of(emitted[0]), 2.0f);

  // Emptying the wanted list cancels at the current device only. first still has just its original
  // subscription after 300 ms.
  app.set_wanted({});
  ASSERT_TRUE(second.wait_for_count(2));
  EXPECT_EQ(subscription_in(second.received()[1]), (bacnet::SubscribeCovRequest{7, kAv1, {}, {}}));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(first.received().size(), 1u);
}

TEST(CovListener, BusyHoldersPostponeTheSendingOnly) {
  FakeDevice device(nullptr);
  ListenerHarness app;
  app.set_target(device.endpoint());
  app.set_wanted({wanted(7)});
  // Either busy flag alone keeps the subscription from being sent. The device hears nothing until
  // both flags clear.
  app.set_busy(false, true);
  const auto listener = app.start_on_loopback();
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(device.received().empty());

  app.set_busy(true, false);
  std::this_thread::sleep_for(600ms);
  EXPECT_TRUE(device.received().empty());

  app.set_busy(false, false);
  ASSERT_TRUE(device.wait_for_count(1));
  // With the target busy again, the device it last saw is still heard.
  app.set_busy(true, true);
  // The busy flags hold back sending only: notifications from the device already targeted are
  // still taken.
  device.send(listener, notification(7, kAv1, 1.0f));
  EXPECT_EQ(app.wait_emitted(1).size(), 1u);
}

TEST(CovListener, NothingHeardBeforeItKnowsADevice) {
  FakeDevice device(nullptr);
  ListenerHarness app;
  app.set_wanted({wanted(7)});
  const auto listener = app.start_on_loopback();
  // With no target set, the sender is unknown. The confirmed notification is neither emitted nor
  // acknowledged, and stop still reports that the listener ended.
  device.send(listener, notification(7, kAv1, 1.0f, 0x40));
  std::this_thread::sleep_for(400ms);
  EXPECT_EQ(app.emitted_count(), 0u);
  EXPECT_TRUE(device.received().empty());
  EXPECT_TRUE(app.stop());
}

}  // namespace
}  // namespace pq_bacnet::cov
