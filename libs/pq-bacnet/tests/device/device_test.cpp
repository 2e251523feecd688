// The simulated device on its own thread: start, snapshots, commands, ticks, stop, its port.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "pq_bacnet/device.hpp"
#include "pq_bacnet/discovery.hpp"
#include "sim_frames.hpp"

namespace pq_bacnet::device {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// What the device's callbacks reported, for a test to wait on. The callbacks share what they
// record, so a device thread that is still ending never writes to a finished test's recorder.
class Recorder {
 public:
  // Each callback captures the shared block by value, so what it records stays valid even after
  // this Recorder is gone, as long as the device still holds the callback. Every snapshot is
  // appended under the mutex, then all waiters are woken.
  SnapshotCallback on_snapshot() {
    return [s = s_](SimSnapshot snapshot) {
      std::lock_guard lock(s->m);
      s->snapshots.push_back(std::move(snapshot));
      s->cv.notify_all();
    };
  }
  // Records each write as a key and value pair in call order, under the same mutex and condition
  // variable as the snapshots.
  WriteCallback on_write() {
    return [s = s_](const std::string& key, double value) {
      std::lock_guard lock(s->m);
      s->writes.emplace_back(key, value);
      s->cv.notify_all();
    };
  }
  // Counts every snapshot since the start, not only new ones, so a caller waiting for the next one
  // passes the current size plus one. Returns false if the limit passes first.
  bool wait_snapshots(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(s_->m);
    return s_->cv.wait_for(lock, limit, [&] { return s_->snapshots.size() >= n; });
  }
  // Same as wait_snapshots, counting writes. A notify for a snapshot also wakes this wait, and the
  // predicate sends it back to sleep.
  bool wait_writes(std::size_t n, std::chrono::milliseconds limit = 5s) {
    std::unique_lock lock(s_->m);
    return s_->cv.wait_for(lock, limit, [&] { return s_->writes.size() >= n; });
  }
  // Returns a copy taken under the lock, so the caller can index it while the device thread keeps
  // appending.
  std::vector<SimSnapshot> snapshots() {
    std::lock_guard lock(s_->m);
    return s_->snapshots;
  }
  std::vector<std::pair<std::string, double>> writes() {
    std::lock_guard lock(s_->m);
    return s_->writes;
  }

 private:
  // One mutex guards both vectors, and one condition variable serves both kinds of wait. Each
  // wait's predicate checks only its own count.
  struct Shared {
    std::mutex m;
    std::condition_variable cv;
    std::vector<SimSnapshot> snapshots;
    std::vector<std::pair<std::string, double>> writes;
  };
  // Each Recorder makes its own block, and the callbacks it hands out hold copies of this pointer.
  std::shared_ptr<Shared> s_ = std::make_shared<Shared>();
};

// Device 100 with the sample points and this recorder's callbacks. The default port 0 leaves the
// choice to start, so tests read the real one from port().
tv::TextResult<SimDevice> start_sample(Recorder& r, std::uint16_t port = 0) {
  return start(100, port, 0, sample_points(), r.on_snapshot(), r.on_write());
}

// The port stays taken for as long as the returned socket lives.
bacnet::UdpSocket hold_any_port() {
  auto s = bacnet::UdpSocket::bind_any_ipv4(0);
  EXPECT_TRUE(s);
  return std::move(*s);
}

// A fresh bind succeeding means no socket holds the port. The probe socket is dropped at once, so
// the check takes nothing.
bool port_is_free(std::uint16_t port) { return bacnet::UdpSocket::bind_any_ipv4(port).has_value(); }

TEST(SimDevice, StartsPublishesAndAnswers) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  EXPECT_TRUE(device->is_running());
  EXPECT_EQ(device->device_id(), 100u);
  ASSERT_NE(device->port(), 0);
  // The start publishes a snapshot before any tick, so one is enough to inspect the initial state.
  ASSERT_TRUE(r.wait_snapshots(1));
  const auto first = r.snapshots()[0];
  EXPECT_EQ(first.device_id, 100u);
  EXPECT_EQ(first.port, device->port());
  EXPECT_TRUE(first.running);
  ASSERT_EQ(first.points.size(), 2u);
  EXPECT_EQ(first.points[0].display, "22.5 °C");
  EXPECT_EQ(first.points[0].object_type, "analogInput");
  EXPECT_EQ(first.points[1].display, "Active");
  // The dump fixes the key order, gives null for an absent unit, min and max, and writes the bool
  // point's value as 1.0. The port is spliced in because it is chosen at start.
  EXPECT_EQ(to_json(first).dump(),
            R"({"device_id":100,"port":)" + std::to_string(device->port()) +
                R"(,"running":true,"points":[{"key":"sat","label":"SupplyTemp","object_type":"analogInput",)"
                R"("object_instance":1,"unit":"°C","value":22.5,"display":"22.5 °C","writable":false,"kind":"analog",)"
                R"("decimals":1,"min":null,"max":null},{"key":"fan","label":"Supply Fan","object_type":"binaryValue",)"
                R"("object_instance":2,"unit":null,"value":1.0,"display":"Active","writable":true,"kind":"bool",)"
                R"("decimals":0,"min":null,"max":null}]})");

  // ask sends one datagram to the device's port and returns the reply as spaced hex text.
  LoopbackClient client;
  EXPECT_EQ(client.ask(device->port(), read_property_datagram(1, {5, 2}, 85)),
            "30 01 0C 0C 01 40 00 02 19 55 3E 91 01 3F");
  EXPECT_EQ(client.ask(device->port(), who_is_datagram()), "10 00 C4 02 00 00 64 22 01 E0 91 03 21 00");
}

// A request longer than the receive buffer goes unanswered, even though the part that fits is
// a whole ReadProperty (the BVLC length may fall short of the datagram here).
TEST(SimDevice, OversizeRequestIsNotAnswered) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  LoopbackClient client;
  auto oversize = read_property_datagram(1, {5, 2}, 85);
  // The copy keeps the valid ReadProperty bytes at its front and is padded with zeros up to 65507
  // bytes.
  oversize.resize(65507, 0x00);
  client.send(device->port(), oversize);
  // The reply matches the second request, not the oversize first one, so the oversize request left
  // nothing for the client to receive.
  EXPECT_EQ(client.ask(device->port(), read_property_datagram(2, {5, 2}, 85)),
            "30 02 0C 0C 01 40 00 02 19 55 3E 91 01 3F");
}

TEST(SimDevice, TicksGenerateValuesUntilAPointIsWritten) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  // Snapshot 0 comes from the start, and snapshots 1 and 2 come from the first two ticks.
  ASSERT_TRUE(r.wait_snapshots(3));  // the start and two ticks
  auto s = r.snapshots();
  // The first tick already moves the analog point away from its base of 22.5.
  EXPECT_NE(s[1].points[0].value, 22.5);
  EXPECT_NE(s[1].points[0].value, s[2].points[0].value);  // the noise differs from tick to tick

  // After a command sets the analog point, ticks stop generating values for it. The next tick's
  // snapshot still holds 30.0, shown with the point's one decimal.
  device->set_value("sat", 30.0);
  ASSERT_TRUE(r.wait_writes(1));
  // Taken after the write callback, so waiting for one more snapshot means a snapshot published
  // after the write.
  const std::size_t before = r.snapshots().size();
  ASSERT_TRUE(r.wait_snapshots(before + 1));  // a tick later
  EXPECT_EQ(r.snapshots().back().points[0].value, 30.0);
  EXPECT_EQ(r.snapshots().back().points[0].display, "30.0 °C");
}

TEST(SimDevice, CommandsSetPointsAndReportThem) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  ASSERT_TRUE(r.wait_snapshots(1));
  // The callback gets the values as given: set_bool false becomes 0.0, 0.7 is kept on the bool
  // point, and set_bool on the analog point becomes 0.0.
  device->set_value("nope", 1.0);  // names no point: no callback
  device->set_bool("fan", false);
  device->set_value("fan", 0.7);
  device->set_bool("sat", false);
  ASSERT_TRUE(r.wait_writes(3));
  const std::vector<std::pair<std::string, double>> expected{{"fan", 0.0}, {"fan", 0.7}, {"sat", 0.0}};
  EXPECT_EQ(r.writes(), expected);
  // Snapshot 0 is the start's, and snapshots 1 to 3 follow the three commands that name a point.
  ASSERT_TRUE(r.wait_snapshots(4));
  // Each command that names a point publishes a snapshot right after its write.
  const auto snapshots = r.snapshots();
  EXPECT_EQ(snapshots[1].points[1].display, "Inactive");
  // A bool point holding 0.7 is shown as Active.
  EXPECT_EQ(snapshots[2].points[1].display, "Active");
  EXPECT_EQ(snapshots[3].points[0].value, 0.0);
}

// A WriteProperty from the network reaches the write callback under the point's key, and a later
// ReadProperty of the same object returns the written value.
TEST(SimDevice, APeersWriteReachesTheWriteCallback) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  LoopbackClient client;
  const auto write = confirmed_datagram(2, bacnet::confirmed_service::write_property,
                                        bytes_of("0C 00 00 00 01 19 55 3E 44 41 C8 00 00 3F"));  // 25.0
  EXPECT_EQ(client.ask(device->port(), write), "20 02 0F");
  // The acknowledgement can arrive before the callback has run on the device thread, so the test
  // waits for the write.
  ASSERT_TRUE(r.wait_writes(1));
  EXPECT_EQ(r.writes()[0], std::pair(std::string("sat"), 25.0));
  EXPECT_EQ(client.ask(device->port(), read_property_datagram(3, {0, 1}, 85)),
            "30 03 0C 0C 00 00 00 01 19 55 3E 44 41 C8 00 00 3F");
}

// A command queued while the loop waits for a datagram is applied before that datagram, so a
// peer's write sent after the command stands. The loop is held in its first tick's snapshot,
// after it took the commands and before it waits, while the command is queued and the write sent.
TEST(SimDevice, APeersWriteAfterACommandStands) {
  // snapshots counts callback calls, holding tells the test that the device thread is parked, and
  // released lets that thread go.
  struct Gate {
    std::mutex m;
    std::condition_variable cv;
    int snapshots = 0;
    bool holding = false;
    bool released = false;
  };
  auto gate = std::make_shared<Gate>();
  // Runs on the device thread. wait_for releases the mutex while blocked, so the test can take it
  // to queue work and to release. After 5s the thread resumes anyway.
  auto hold_first_tick = [gate](const SimSnapshot&) {
    std::unique_lock lock(gate->m);
    if (++gate->snapshots != 2) return;  // the first is the start's, the second the first tick's
    gate->holding = true;
    gate->cv.notify_all();
    gate->cv.wait_for(lock, 5s, [&] { return gate->released; });
  };
  // The flag is set under the lock so the parked thread cannot miss it, and the notify follows
  // once the lock is dropped.
  const auto release = [&] {
    {
      std::lock_guard lock(gate->m);
      gate->released = true;
    }
    gate->cv.notify_all();
  };
  Recorder r;
  // Only writes are recorded here; the gate takes the place of the snapshot callback.
  auto device = start(100, 0, 0, sample_points(), hold_first_tick, r.on_write());
  ASSERT_TRUE(device) << device.error();
  {
    std::unique_lock lock(gate->m);
    ASSERT_TRUE(gate->cv.wait_for(lock, 5s, [&] { return gate->holding; }));
  }
  // The command and the datagram are both pending before the loop resumes, so the order the device
  // applies them in decides which value stands.
  device->set_value("sat", 10.0);
  LoopbackClient client;
  client.send(device->port(), confirmed_datagram(3, bacnet::confirmed_service::write_property,
                                                 bytes_of("0C 00 00 00 01 19 55 3E 44 42 2A 00 00 3F")));  // Real 42.5
  release();
  // receive only waits, with nothing sent: the reply it gets answers the write sent while the loop
  // was held.
  EXPECT_EQ(client.receive(device->port(), 2s), "20 03 0F");
  EXPECT_EQ(client.ask(device->port(), read_property_datagram(4, {0, 1}, 85)),
            "30 04 0C 0C 00 00 00 01 19 55 3E 44 42 2A 00 00 3F");
  // The command's write comes first and the peer's second, and the read returned 42.5, so the
  // later write from the network is the one kept.
  EXPECT_EQ(r.writes(), (std::vector<std::pair<std::string, double>>{{"sat", 10.0}, {"sat", 42.5}}));
}

TEST(SimDevice, ATakenPortGivesAnEphemeralOne) {
  auto taken = hold_any_port();
  Recorder r;
  auto device = start_sample(r, taken.local_port());
  ASSERT_TRUE(device) << device.error();
  // start succeeds instead of failing, on another port, and the first snapshot reports the port
  // actually used.
  EXPECT_NE(device->port(), taken.local_port());
  ASSERT_TRUE(r.wait_snapshots(1));
  EXPECT_EQ(r.snapshots()[0].port, device->port());
}

TEST(SimDevice, RefusesWhatItCannotServe) {
  Recorder r;
  auto device = start(4194304, 0, 0, sample_points(), r.on_snapshot(), r.on_write());
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "Device id 4194304 is above 4194303, the largest BACnet device instance");
  // The largest id is accepted even with no points and null callbacks.
  EXPECT_TRUE(start(4194303, 0, 0, {}, nullptr, nullptr));

  auto points = sample_points();
  // Index 1 is the bool point fan. Each case below changes one field of a fresh copy of the sample
  // points.
  points[1].object_instance = 5000000;
  device = start(100, 0, 0, points, r.on_snapshot(), r.on_write());
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "Point fan: object instance 5000000 is above 4194303, the largest BACnet object instance");
  points = sample_points();
  points[1].is_bool = false;
  device = start(100, 0, 0, points, r.on_snapshot(), r.on_write());
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "Point fan: binaryValue is a binary object type, but is_bool is not set");
  points = sample_points();
  // Labels serve as object names, so a duplicate label is refused, naming both keys and the shared
  // label.
  points[1].label = points[0].label;
  device = start(100, 0, 0, points, r.on_snapshot(), r.on_write());
  ASSERT_FALSE(device);
  EXPECT_EQ(device.error(), "Points sat and fan are both labelled SupplyTemp, and object names are unique in a device");
  points = sample_points();
  points[0].object_type = "trendLog";
  device = start(100, 0, 0, points, r.on_snapshot(), r.on_write());
  ASSERT_FALSE(device);
  EXPECT_EQ(
      device.error(),
      "Point sat: trendLog is not an object type a point can have (Analog, Binary or Multi-state Input, Output or "
      "Value)");
  // No refused start published a snapshot. The start that succeeded had no callbacks, so it could
  // not have published to r either.
  EXPECT_FALSE(r.wait_snapshots(1, 300ms));
}

// This program's own inspector against the device: what the device does not have is absent or
// the inspector's error text, never a Null.
TEST(SimDevice, TheInspectorReadsIt) {
  // Null callbacks are accepted. The device still serves requests without them.
  auto device = start(100, 0, 0, sample_points(), nullptr, nullptr);
  ASSERT_TRUE(device) << device.error();
  const auto at = bacnet::Endpoint::ipv4(INADDR_LOOPBACK, device->port());
  const auto inspection = discovery::inspect_device_blocking(at, 100);
  ASSERT_TRUE(inspection);
  const auto& d = *inspection;
  EXPECT_EQ(d.object_name, "SimDevice-100");
  EXPECT_EQ(d.application_software_version, "1.0.0");
  // A property the device lacks comes back as the inspector's error text, not as Null.
  EXPECT_EQ(d.location, "Error(2, 32)");
  EXPECT_EQ(d.protocol_revision, 12u);
  EXPECT_EQ(d.max_apdu_length, 480u);
  EXPECT_EQ(d.segmentation_supported, "Enum(3)");
  EXPECT_EQ(d.apdu_timeout, 6000u);
  EXPECT_EQ(d.number_of_apdu_retries, 0u);
  // Another run of the same device, which a tool may have kept, gives the same revision.
  auto again = start(100, 0, 0, sample_points(), nullptr, nullptr);
  ASSERT_TRUE(again) << again.error();
  const auto other_run =
      discovery::inspect_device_blocking(bacnet::Endpoint::ipv4(INADDR_LOOPBACK, again->port()), 100);
  ASSERT_TRUE(other_run);
  EXPECT_EQ(other_run->database_revision, d.database_revision);
  EXPECT_EQ(d.services_supported, "Bits(0000010000001011000000000000000000100000)");
  EXPECT_EQ(d.object_types_supported, "Bits(100001001000000000000000000000000000000000000000000)");
  // An absent local time passes; a present one must not read Null.
  EXPECT_FALSE(d.local_time && *d.local_time == "Null");

  // Object type 5, instance 2, is the bool point fan. Both the outer result and the inner value
  // must be present.
  const auto fan = discovery::read_object_properties_blocking(at, 5, 2);
  ASSERT_TRUE(fan && *fan);
  EXPECT_EQ((*fan)->present_value, "Enum(1)");
  EXPECT_EQ((*fan)->units, "Error(2, 32)");  // a binary point has no Units
  // Every property listed must hold either a value or error text.
  for (const auto& p : (*fan)->properties) EXPECT_NE(p.raw_value, "Null") << p.property_name;
}

TEST(SimDevice, StopEndsTheThreadAndFreesThePort) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  ASSERT_TRUE(r.wait_snapshots(1));
  // is_running turns false as soon as stop returns. After that, a command is not reported to the
  // write callback, as the final check shows.
  device->stop();
  EXPECT_FALSE(device->is_running());
  device->set_value("sat", 1.0);
  device->stop();  // a second stop changes nothing
  // The thread may still be ending after stop; wait_finished gives it up to 2s.
  EXPECT_TRUE(device->wait_finished(2s));
  EXPECT_TRUE(port_is_free(device->port()));
  EXPECT_TRUE(r.writes().empty());
}

// Destroying the handle stops the device. The thread may end a little later, so the port is polled
// up to 40 times at 50ms apart, about 2s in all.
TEST(SimDevice, DroppingTheHandleStopsTheDevice) {
  Recorder r;
  std::uint16_t port = 0;
  {
    auto device = start_sample(r);
    ASSERT_TRUE(device) << device.error();
    port = device->port();
  }
  bool freed = false;
  for (int i = 0; i < 40 && !freed; ++i) {
    freed = port_is_free(port);
    if (!freed) std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(freed);
}

TEST(SimDevice, ARestartOnTheSamePortKeepsIt) {
  for (int round = 0; round < 3; ++round) {
    Recorder first;
    auto a = start_sample(first);
    ASSERT_TRUE(a) << a.error();
    const auto port = a->port();
    ASSERT_TRUE(first.wait_snapshots(1));
    // The stop then comes while the thread is blocked in its receive.
    std::this_thread::sleep_for(20ms);  // the thread now waits in its receive
    a->stop();
    Recorder second;
    auto b = start_sample(second, port);
    ASSERT_TRUE(b) << b.error();
    // The restart asks for the old port right after stop. It must get that port, not the ephemeral
    // fallback a taken port gives, so stop has released the port by the time it returns.
    EXPECT_EQ(b->port(), port) << "round " << round;
  }
}

TEST(SimDevice, TheThreadCarriesItsName) {
  Recorder r;
  auto device = start_sample(r);
  ASSERT_TRUE(device) << device.error();
  ASSERT_TRUE(r.wait_snapshots(1));
  int named = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    // The kernel keeps at most 15 characters of a thread's name in comm, so the name is matched in
    // that cut form.
    if (name == "bacnet-sim-devi") ++named;
  }
  EXPECT_GE(named, 1);
}

}  // namespace
}  // namespace pq_bacnet::device
