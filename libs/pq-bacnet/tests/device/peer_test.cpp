// The simulated device against an independent BACnet client (@bacnet-js/client under node,
// tests/peer/sim_client.js) on loopback. Skipped when the peer is not installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "device/subscriptions.hpp"
#include "fake_device.hpp"
#include "peer_process.hpp"
#include "pq_bacnet/device.hpp"
#include "sim_frames.hpp"

namespace pq_bacnet::device {
namespace {

using namespace std::chrono_literals;

// The id the device is started with, also passed to the peer and checked in every reply that names
// the device.
constexpr std::uint32_t kDeviceId = 4321;

// The sample points, Analog Values 1000 and up to one point more than the table holds, and
// Multi-state Value 7 at 2.6 of six states.
std::vector<SimPointDef> points() {
  auto defs = testing::sample_points();
  // With variance and noise at zero, the analog point stays at 22.5 for every read the peer makes.
  defs[0].variance = 0.0;
  defs[0].noise = 0.0;
  // Adds Analog Values until the list holds one more point than kCapacity. Starting from the two
  // sample points, the loop runs while the size is at most kCapacity, adding kCapacity minus one
  // points. With mode that makes kCapacity plus two points, and objectListLength expects kCapacity
  // plus three, one more than the points.
  for (std::uint32_t i = 0; defs.size() <= SubscriptionTable::kCapacity; ++i) {
    SimPointDef d;
    d.key = "av" + std::to_string(i);
    d.label = d.key;
    d.object_type = "analogValue";
    d.object_instance = 1000 + i;
    defs.push_back(d);
  }
  SimPointDef mode;
  mode.key = mode.label = "mode";
  mode.object_type = "multiStateValue";
  mode.object_instance = 7;
  // The peer reads this base as state 3 (multiStatePresentValue), with 6 states (numberOfStates).
  mode.base = 2.6;
  mode.max = 6;
  defs.push_back(mode);
  return defs;
}

TEST(SimDevicePeer, AnIndependentClient) {
  const std::filesystem::path dir = TV_PEER_DIR;
  // TV_PEER_DIR names the peer's directory; when peer_missing reports something absent, the test
  // is skipped with that text.
  if (auto missing = pq_bacnet::testing::peer_missing(dir)) GTEST_SKIP() << *missing;

  std::mutex m;
  std::vector<std::pair<std::string, double>> writes;
  // The write callback runs on the device thread, so the vector is guarded by m, which the final
  // check also takes.
  auto device = start(kDeviceId, 0, 0, points(), nullptr, [&](const std::string& key, double value) {
    std::lock_guard lock(m);
    writes.emplace_back(key, value);
  });
  ASSERT_TRUE(device) << device.error();

  // The peer gets its own loopback port, the device's port, the device id and the table capacity,
  // so it can aim at the device and size its subscription tests.
  const auto own_port = pq_bacnet::testing::free_loopback_port();
  pq_bacnet::testing::PeerProcess peer((dir / "sim_client.js").string(),
                                       {std::to_string(own_port), std::to_string(device->port()),
                                        std::to_string(kDeviceId), std::to_string(SubscriptionTable::kCapacity)});
  ASSERT_TRUE(peer.wait_ready()) << "the node peer did not start";

  std::map<std::string, std::string> results;
  bool done = false;
  while (!done) {
    // Each line must come within 30s, and the peer must reach DONE before it ends.
    auto line = peer.read_line(30s);
    ASSERT_TRUE(line) << "the peer ended before DONE";
    if (*line == "DONE") done = true;
    if (line->starts_with("RESULT ") || line->starts_with("FAIL ")) {
      const auto name_at = line->find(' ') + 1;
      const auto name_end = line->find(' ', name_at);
      // Keeps the outcome word and drops the test name. For example, "RESULT whoIs {...}" is
      // stored as results["whoIs"] = "RESULT {...}". Lines that start with neither word are
      // ignored.
      results[line->substr(name_at, name_end - name_at)] = line->substr(0, name_at) + line->substr(name_end + 1);
    }
  }

  const std::string id = std::to_string(kDeviceId);
  const std::string device_object = R"({"type":8,"instance":)" + id + "}";
  // fillTable expects exactly kCapacity subscriptions accepted, and beyondTheTable expects the
  // next one to be refused.
  const std::map<std::string, std::string> expected = {
      {"whoIs", R"(RESULT {"deviceId":)" + id + R"(,"maxApdu":480,"segmentation":3,"vendorId":0})"},
      {"whoIsInRange", R"(RESULT {"deviceId":)" + id + R"(,"maxApdu":480,"segmentation":3,"vendorId":0})"},
      {"whoIsOutOfRange", R"(RESULT "none")"},
      {"readProperty", R"(RESULT [{"type":4,"value":22.5}])"},
      {"objectListLength", R"(RESULT [{"type":2,"value":)" + std::to_string(SubscriptionTable::kCapacity + 3) + "}]"},
      // Device 4194303, as a client asks a device it does not know yet: the answers name the real one.
      {"wildcardRead",
       R"(RESULT {"objectId":)" + device_object + R"(,"values":[{"type":12,"value":)" + device_object + "}]}"},
      {"wildcardRpm", R"(RESULT [{"objectId":)" + device_object +
                          R"(,"values":[{"id":75,"value":[{"type":12,"value":)" + device_object +
                          R"(}]},{"id":77,"value":[{"type":7,"value":"SimDevice-)" + id + R"("}]}]}])"},
      {"readPropertyMultiple",
       R"(RESULT [{"objectId":{"type":0,"instance":1},"values":[{"id":77,"value":[{"type":7,"value":"SupplyTemp"}]},)"
       R"({"id":85,"value":[{"type":4,"value":22.5}]}]},{"objectId":{"type":5,"instance":2},"values":[{"id":85,"value":[{"type":9,"value":1}]}]}])"},
      {"rpmAccessErrors",  // 105: the client's kind for a property access error
       R"(RESULT [{"objectId":{"type":0,"instance":1},"values":[{"id":70,"value":[{"type":105,"value":)"
       R"({"errorClass":2,"errorCode":32}}]},{"id":85,"value":[{"type":4,"value":22.5}]}]},)"
       R"({"objectId":{"type":0,"instance":99},"values":[{"id":8,"value":[{"type":105,"value":)"
       R"({"errorClass":1,"errorCode":31}}]}]}])"},
      {"unitsOfABinaryPoint", "FAIL BacnetError - Class:2 - Code:32"},
      {"unitsWithoutAUnit", R"(RESULT [{"type":9,"value":95}])"},
      {"multiStatePresentValue", R"(RESULT [{"type":2,"value":3}])"},
      // The client shows bit strings least significant bit first in each octet.
      {"deviceProtocol", R"(RESULT [[11,[{"type":2,"value":6000}]],[12,[{"type":7,"value":"1.0.0"}]],[30,[]],)"
                         R"([62,[{"type":2,"value":480}]],[73,[{"type":2,"value":0}]],)"
                         R"([96,[{"type":8,"value":{"value":[37,1,8,0,0,0,0],"bitsUsed":51}}]],)"
                         R"([97,[{"type":8,"value":{"value":[32,208,0,0,4],"bitsUsed":40}}]],)"
                         R"([107,[{"type":9,"value":3}]],[139,[{"type":2,"value":12}]]])"},
      {"databaseRevision", "RESULT [2]"},
      {"covIncrement", R"(RESULT [{"type":4,"value":0.10000000149011612}])"},
      {"numberOfStates", R"(RESULT [{"type":2,"value":6}])"},
      {"readAll", "RESULT [22,28,36,75,77,79,81,85,111,117]"},
      {"readForNetwork7", "FAIL ERR_TIMEOUT"},
      {"readForEveryNetwork", R"(RESULT [{"type":4,"value":22.5}])"},
      {"writeProperty", R"(RESULT "ok")"},
      {"readAfterWrite", R"(RESULT [{"type":4,"value":42.5}])"},
      {"unknownObject", "FAIL BacnetError - Class:1 - Code:31"},
      {"unknownProperty", "FAIL BacnetError - Class:2 - Code:32"},
      {"invalidArrayIndex", "FAIL BacnetError - Class:2 - Code:42"},
      {"readIndexOnPresentValue", "FAIL BacnetError - Class:2 - Code:50"},
      {"rpmIndexOnPresentValue",
       R"(RESULT [{"objectId":{"type":0,"instance":1},"values":[{"id":85,"value":[{"type":105,"value":)"
       R"({"errorClass":2,"errorCode":50}}]}]}])"},
      {"writeIndexOnPresentValue", "FAIL BacnetError - Class:2 - Code:50"},
      {"writeNotWritable", "FAIL BacnetError - Class:2 - Code:40"},
      {"writeWrongType", "FAIL BacnetError - Class:2 - Code:9"},
      {"writeOutOfService", "FAIL BacnetError - Class:2 - Code:40"},
      {"writeUnknownObject", "FAIL BacnetError - Class:1 - Code:31"},
      {"writeRealToABinaryPoint", "FAIL BacnetError - Class:2 - Code:9"},
      {"writeEnumerated2ToABinaryPoint", "FAIL BacnetError - Class:2 - Code:37"},
      {"writeState0", "FAIL BacnetError - Class:2 - Code:37"},
      {"writeRealToAMultiStatePoint", "FAIL BacnetError - Class:2 - Code:9"},
      {"readAfterRefusedStates",
       R"(RESULT [{"objectId":{"type":5,"instance":2},"values":[{"id":85,"value":[{"type":9,"value":1}]}]},)"
       R"({"objectId":{"type":19,"instance":7},"values":[{"id":85,"value":[{"type":2,"value":3}]}]}])"},
      {"writeState5", R"(RESULT "ok")"},
      {"writeAboveTheStates", "FAIL BacnetError - Class:2 - Code:37"},
      {"readAfterState5", R"(RESULT [{"type":2,"value":5}])"},
      {"relinquish", "FAIL BacnetError - Class:2 - Code:9"},
      {"writeAtPriority17", "FAIL BacnetAbort - Reason:6"},  // a Reject, as the client reports it
      {"writeAtPriority16", R"(RESULT "ok")"},
      {"readAfterRefusedWrites", R"(RESULT [{"type":4,"value":42.5}])"},
      {"tooLargeForTheAsker", "FAIL BacnetAbort - Reason:4"},
      {"readRange", "FAIL BacnetAbort - Reason:9"},  // the client reports a Reject as an abort
      {"subscribeCov", R"(RESULT "ok")"},
      {"subscribeUnknownObject", "FAIL BacnetError - Class:1 - Code:31"},
      {"fillTable", "RESULT " + std::to_string(SubscriptionTable::kCapacity)},
      {"beyondTheTable", "FAIL BacnetError - Class:3 - Code:19"},
      {"afterExpiry", R"(RESULT "ok")"},
  };
  // Only the expected names are checked. operator[] gives an empty string for a name the peer
  // never reported, so that test fails showing "", and extra results are ignored.
  for (const auto& [name, want] : expected) {
    EXPECT_EQ(results[name], want) << name;
  }
  std::lock_guard lock(m);
  // The three writes the peer saw succeed (writeProperty, writeState5 and writeAtPriority16), in
  // that order. None of the refused writes reached the callback.
  EXPECT_EQ(writes, (std::vector<std::pair<std::string, double>>{{"sat", 42.5}, {"mode", 5.0}, {"sat", 42.5}}));
}

}  // namespace
}  // namespace pq_bacnet::device
