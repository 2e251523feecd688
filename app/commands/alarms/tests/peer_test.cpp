// get_alarm_summary, get_event_information and acknowledge_alarm_cmd against @bacnet-js/client
// as a device that checks each acknowledgment's state and time stamp.
#include <gtest/gtest.h>

#include "history_peer.hpp"

namespace {

using Json = nlohmann::json;
using Ordered = nlohmann::ordered_json;  // answers are compared with their keys in order
using AlarmPeer = telvane::testing::HistoryPeer;

// Builds acknowledge_alarm_cmd arguments under the page's key names.
Json ack(const std::string& type, std::uint32_t instance, std::uint32_t state, const std::string& text) {
  return {{"objectType", type}, {"objectInstance", instance}, {"eventState", state}, {"ackText", text}};
}

// Answers are dumped from ordered JSON, so the comparison checks key order as well as values. The
// three objects and their states are the peer device's script.
TEST_F(AlarmPeer, SummaryAndEventInformation) {
  EXPECT_EQ(call("get_alarm_summary"), Ordered::parse(R"([
      {"object_identifier":"analogInput:3","object_type":"analogInput","object_instance":3,
       "alarm_state":"highLimit","acked_transitions":"ToFault, ToNormal"},
      {"object_identifier":"binaryValue:7","object_type":"binaryValue","object_instance":7,
       "alarm_state":"offnormal","acked_transitions":""},
      {"object_identifier":"analogValue:12","object_type":"analogValue","object_instance":12,
       "alarm_state":"fault","acked_transitions":"ToOffNormal, ToNormal"}])")
                                           .dump());
  const std::string info = Ordered::parse(R"({"entries":[
      {"object_identifier":"analogInput:3","object_type":"analogInput","object_instance":3,"event_state":"highLimit",
       "acknowledged_transitions":"ToFault, ToNormal","event_enable":"ToOffNormal, ToFault, ToNormal",
       "event_time_stamps":[]},
      {"object_identifier":"binaryValue:7","object_type":"binaryValue","object_instance":7,"event_state":"offnormal",
       "acknowledged_transitions":"","event_enable":"ToOffNormal, ToFault, ToNormal","event_time_stamps":[]},
      {"object_identifier":"analogValue:12","object_type":"analogValue","object_instance":12,"event_state":"fault",
       "acknowledged_transitions":"ToOffNormal, ToNormal","event_enable":"ToOffNormal, ToFault, ToNormal",
       "event_time_stamps":[]}],"more_events":false})")
                               .dump();
  EXPECT_EQ(call("get_event_information"), info);
  // The keys the page sends are ignored.
  EXPECT_EQ(call("get_event_information", {{"objectType", "analogInput"}, {"objectInstance", 3}}), info);
}

TEST_F(AlarmPeer, AcknowledgmentsTheDeviceChecks) {
  // Analog Input 3 gives its time stamps by Event_Time_Stamps, Binary Value 7 only in its event
  // summary; Analog Value 12 is in fault, so its to-fault time stamp is the one.
  EXPECT_EQ(call("acknowledge_alarm_cmd", ack("analogInput", 3, 3, "checked by the operator")), "null");
  // The short name "bv" is accepted as a type, and an empty ack text is still sent; the peer's
  // line for it ends in a space.
  EXPECT_EQ(call("acknowledge_alarm_cmd", ack("bv", 7, 2, "")), "null");
  EXPECT_EQ(call("acknowledge_alarm_cmd", ack("analogValue", 12, 1, "pump reset")), "null");
  // The peer writes one line per acknowledgment it accepts: ACK, the object as type
  // number:instance, the event state, then the text. For example "bv" 7 arrives as 5:7.
  for (const char* taken : {"ACK 0:3 3 checked by the operator", "ACK 5:7 2 ", "ACK 2:12 1 pump reset"})
    EXPECT_EQ(peer_->read_line(std::chrono::seconds(5)), std::optional<std::string>(taken));
  // After the three acknowledgments, each object's acked transitions have grown in the summary;
  // for example, binaryValue:7 goes from empty to ToOffNormal.
  const auto summary = Json::parse(call("get_alarm_summary"));
  EXPECT_EQ(summary[0]["acked_transitions"], "ToOffNormal, ToFault, ToNormal");
  EXPECT_EQ(summary[1]["acked_transitions"], "ToOffNormal");
  EXPECT_EQ(summary[2]["acked_transitions"], "ToOffNormal, ToFault, ToNormal");
}

// A device's refusal comes back as a write failure naming the device address, then the error class
// and code, each with its name and number.
TEST_F(AlarmPeer, RefusedAcknowledgmentsShowTheDevicesReason) {
  const std::string from = "!Write failed: BACnet Error from " + device_address();
  EXPECT_EQ(call("acknowledge_alarm_cmd", ack("analogValue", 12, 2, "")),
            from + ": class services (5), code invalid-event-state (73)");
  EXPECT_EQ(call("acknowledge_alarm_cmd", ack("analogInput", 99, 3, "")),
            from + ": class object (1), code unknown-object (31)");
}

}  // namespace
