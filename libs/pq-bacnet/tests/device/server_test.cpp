// The simulated device's answers, driven through its request handling without a socket.
#include <gtest/gtest.h>

#include <cmath>
#include <tuple>

#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/cov.hpp>
#include <bacnet/services/read_property_multiple.hpp>

#include "device/points.hpp"
#include "golden_frames.hpp"
#include "sim_frames.hpp"

namespace pq_bacnet::device {
namespace {

using namespace std::chrono_literals;
using namespace testing;
namespace cs = bacnet::confirmed_service;

// Object identifiers as (type, instance) of sample_device's points and Device object: sat is
// Analog Input 1, fan is Binary Value 2, and the Device is 100.
constexpr bacnet::ObjectId kSat{0, 1};
constexpr bacnet::ObjectId kFan{5, 2};
constexpr bacnet::ObjectId kDevice{8, 100};

// state_ is declared before ex_, so it is built first and the Exchange is bound to a finished
// state. The Exchange sees later changes to that state, which PresentValueFollowsTheObjectType
// relies on.
class Server : public ::testing::Test {
 protected:
  DeviceState state_ = sample_device();
  Exchange ex_{state_};
};

// The codec's golden frames, which Wireshark's dissector checks.
std::string golden(const std::string& name) { return hex_of(bacnet::testing::golden(name).datagram); }

// The I-Am is checked octet by octet against both a literal frame and the codec's golden frame. It
// goes to kClient, the sender apdu() assumes when none is given.
TEST_F(Server, GoldenFrames) {
  ex_.apdu(who_is_datagram());
  ASSERT_TRUE(ex_.last);
  EXPECT_EQ(hex_of(ex_.last->datagram), "81 0A 00 14 01 00 10 00 C4 02 00 00 64 22 01 E0 91 03 21 00");
  EXPECT_EQ(hex_of(ex_.last->datagram), golden("i_am_device_100"));
  EXPECT_EQ(ex_.last->to, kClient);

  // ReadProperty with invoke id 7 of sat's Present_Value (85), compared in full with the golden
  // ack.
  ex_.apdu(read_property_datagram(7, kSat, 85));
  ASSERT_TRUE(ex_.last);
  EXPECT_EQ(hex_of(ex_.last->datagram), golden("read_property_ack_real"));

  // ReadPropertyMultiple of sat's Object_Name (77) and Present_Value in one specification.
  ex_.apdu(confirmed_datagram(2, cs::read_property_multiple,
                              *bacnet::encode_read_property_multiple_request(
                                  std::vector<bacnet::ReadAccessSpecification>{{kSat, {{77, {}}, {85, {}}}}})));
  ASSERT_TRUE(ex_.last);
  EXPECT_EQ(hex_of(ex_.last->datagram), golden("read_property_multiple_ack"));
}

// Who-Is is answered only when low ≤ 100 ≤ high, both ends inclusive. apdu() returns an empty text
// when nothing is sent.
TEST_F(Server, WhoIsRangeMustHoldTheDevice) {
  const struct {
    std::uint32_t low, high;
    bool answered;
  } cases[] = {{0, 4194303, true}, {100, 100, true}, {50, 150, true}, {101, 200, false}, {0, 99, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(!ex_.apdu(who_is_datagram(std::pair{c.low, c.high})).empty(), c.answered) << c.low << ".." << c.high;
  }
}

TEST_F(Server, ReadProperty) {
  // The CharacterString "SupplyTemp", used by both Object_Name (77) and property 28.
  const std::string supply_temp = "75 0B 00 53 75 70 70 6C 79 54 65 6D 70";
  // Object_List (76) is the only array here. Index 0 gives its length 3, indices 1..3 give the
  // Device and the two points, and 4 gives invalid-array-index. An index on any other property
  // gives property-is-not-an-array, an unknown property still wins, and an unknown object wins
  // over all. Instance 4194303 stands for the Device only for the Device type.
  const struct {
    bacnet::ObjectId object;
    std::uint32_t property;
    std::optional<std::uint32_t> index;
    std::string apdu;
  } cases[] = {
      {kSat, 85, {}, "30 07 0C 0C 00 00 00 01 19 55 3E 44 41 B4 00 00 3F"},
      {kFan, 85, {}, "30 07 0C 0C 01 40 00 02 19 55 3E 91 01 3F"},
      {kSat, 77, {}, "30 07 0C 0C 00 00 00 01 19 4D 3E " + supply_temp + " 3F"},
      {kSat, 28, {}, "30 07 0C 0C 00 00 00 01 19 1C 3E " + supply_temp + " 3F"},
      {kSat, 79, {}, "30 07 0C 0C 00 00 00 01 19 4F 3E 91 00 3F"},
      {kSat, 81, {}, "30 07 0C 0C 00 00 00 01 19 51 3E 10 3F"},     // Out_Of_Service: FALSE
      {kSat, 36, {}, "30 07 0C 0C 00 00 00 01 19 24 3E 91 00 3F"},  // Event_State: normal
      {kSat, 111, {}, "30 07 0C 0C 00 00 00 01 19 6F 3E 82 04 00 3F"},
      {kSat, 117, {}, "30 07 0C 0C 00 00 00 01 19 75 3E 91 3E 3F"},          // degrees-Celsius
      {kSat, 22, {}, "30 07 0C 0C 00 00 00 01 19 16 3E 44 3D CC CC CD 3F"},  // COV_Increment 0.1: one decimal
      {kFan, 22, {}, "50 07 0C 91 02 91 20"},                                // only analog points have one
      {kFan, 84, {}, "50 07 0C 91 02 91 20"},                                // a Binary Value has no Polarity
      {kFan, 117, {}, "50 07 0C 91 02 91 20"},                               // a binary point has no Units
      {kSat, 70, {}, "50 07 0C 91 02 91 20"},                                // (property, unknown-property)
      {{0, 9}, 85, {}, "50 07 0C 91 01 91 1F"},                              // (object, unknown-object)
      {{8, 101}, 77, {}, "50 07 0C 91 01 91 1F"},
      {kDevice, 75, {}, "30 07 0C 0C 02 00 00 64 19 4B 3E C4 02 00 00 64 3F"},
      {kDevice, 77, {}, "30 07 0C 0C 02 00 00 64 19 4D 3E 75 0E 00 53 69 6D 44 65 76 69 63 65 2D 31 30 30 3F"},
      // Device 4194303, as a client that does not know the device's instance asks: the device's
      // own Device object, answered under its real identifier. Only the Device type has it.
      {{8, 4194303}, 75, {}, "30 07 0C 0C 02 00 00 64 19 4B 3E C4 02 00 00 64 3F"},
      {{8, 4194303}, 77, {}, "30 07 0C 0C 02 00 00 64 19 4D 3E 75 0E 00 53 69 6D 44 65 76 69 63 65 2D 31 30 30 3F"},
      {{8, 4194303}, 76, 0, "30 07 0C 0C 02 00 00 64 19 4C 29 00 3E 21 03 3F"},
      {{8, 4194303}, 85, {}, "50 07 0C 91 02 91 20"},  // still the Device: no Present_Value
      {{0, 4194303}, 85, {}, "50 07 0C 91 01 91 1F"},
      {kDevice, 70, {}, "30 07 0C 0C 02 00 00 64 19 46 3E 74 00 53 69 6D 3F"},
      {kDevice, 98, {}, "30 07 0C 0C 02 00 00 64 19 62 3E 21 01 3F"},
      {kDevice, 112, {}, "30 07 0C 0C 02 00 00 64 19 70 3E 91 00 3F"},
      {kDevice, 120, {}, "30 07 0C 0C 02 00 00 64 19 78 3E 21 00 3F"},
      {kDevice, 85, {}, "50 07 0C 91 02 91 20"},
      {kDevice, 11, {}, "30 07 0C 0C 02 00 00 64 19 0B 3E 22 17 70 3F"},                 // APDU_Timeout 6000
      {kDevice, 12, {}, "30 07 0C 0C 02 00 00 64 19 0C 3E 75 06 00 31 2E 30 2E 30 3F"},  // "1.0.0"
      {kDevice, 30, {}, "30 07 0C 0C 02 00 00 64 19 1E 3E 3F"},  // Device_Address_Binding: empty
      {kDevice, 62, {}, "30 07 0C 0C 02 00 00 64 19 3E 3E 22 01 E0 3F"},
      {kDevice, 73, {}, "30 07 0C 0C 02 00 00 64 19 49 3E 21 00 3F"},
      // Analog Input, Binary Value and Device of 51 types; Who-Is, ReadProperty,
      // ReadPropertyMultiple, WriteProperty and SubscribeCOV of 40 services.
      {kDevice, 96, {}, "30 07 0C 0C 02 00 00 64 19 60 3E 85 08 05 84 80 00 00 00 00 00 3F"},
      {kDevice, 97, {}, "30 07 0C 0C 02 00 00 64 19 61 3E 85 06 00 04 0B 00 00 20 3F"},
      {kDevice, 107, {}, "30 07 0C 0C 02 00 00 64 19 6B 3E 91 03 3F"},  // no-segmentation
      {kDevice, 139, {}, "30 07 0C 0C 02 00 00 64 19 8B 3E 21 0C 3F"},
      {kDevice, 96, 1, "50 07 0C 91 02 91 32"},
      {kDevice, 76, {}, "30 07 0C 0C 02 00 00 64 19 4C 3E C4 02 00 00 64 C4 00 00 00 01 C4 01 40 00 02 3F"},
      {kDevice, 76, 0, "30 07 0C 0C 02 00 00 64 19 4C 29 00 3E 21 03 3F"},
      {kDevice, 76, 1, "30 07 0C 0C 02 00 00 64 19 4C 29 01 3E C4 02 00 00 64 3F"},
      {kDevice, 76, 2, "30 07 0C 0C 02 00 00 64 19 4C 29 02 3E C4 00 00 00 01 3F"},
      {kDevice, 76, 3, "30 07 0C 0C 02 00 00 64 19 4C 29 03 3E C4 01 40 00 02 3F"},
      {kDevice, 76, 4, "50 07 0C 91 02 91 2A"},  // (property, invalid-array-index)
      {kSat, 85, 1, "50 07 0C 91 02 91 32"},     // (property, property-is-not-an-array)
      {kSat, 85, 0, "50 07 0C 91 02 91 32"},
      {kFan, 77, 1, "50 07 0C 91 02 91 32"},
      {kDevice, 77, 0, "50 07 0C 91 02 91 32"},
      {kSat, 70, 1, "50 07 0C 91 02 91 20"},  // no such property, index or not
      {{0, 9}, 85, 1, "50 07 0C 91 01 91 1F"},
  };
  // Each reply is compared as the APDU alone, in hex. The echoed invoke id is 7.
  for (const auto& c : cases) {
    EXPECT_EQ(ex_.apdu(read_property_datagram(7, c.object, c.property, c.index)), c.apdu)
        << c.object.type << ":" << c.object.instance << " property " << c.property;
  }
}

// Builds WriteProperty data from hex texts: the object identifier, the property (with any array
// index), and the value between 3E and 3F. A value of "" tests a missing value.
bacnet::Bytes write_datagram(std::string_view object, std::string_view property, std::string_view value) {
  const auto data =
      bytes_of("0C " + std::string(object) + " 19 " + std::string(property) + " 3E " + std::string(value) + " 3F");
  return confirmed_datagram(3, cs::write_property, data);
}

// Analog Value 1 "cop" without a unit, Binary Input 1 "bi", Multi-state Value 1 "msv" at 2.4 of
// five states (its max, 4.6, rounded).
DeviceState mixed_device() {
  // Three points of different types at instance 1, so their identifiers differ. msv's max of 4.6
  // rounds to five states, and its base 2.4 starts it at state 2.
  std::vector<SimPointDef> defs(3);
  const std::tuple<const char*, const char*, bool, double> points[] = {
      {"cop", "analogValue", false, 4.2}, {"bi", "binaryInput", true, 1.0}, {"msv", "multiStateValue", false, 2.4}};
  for (std::size_t i = 0; i < defs.size(); ++i) {
    const auto& [key, type, is_bool, base] = points[i];
    defs[i].key = defs[i].label = key;
    defs[i].object_type = type;
    defs[i].object_instance = 1;
    defs[i].is_bool = is_bool;
    defs[i].base = base;
  }
  defs[2].max = 4.6;
  // Device id 100 is set here, so kDevice also addresses this device's Device object.
  return DeviceState{{100, 0}, make_points(defs), {}};
}
// Identifiers of mixed_device's points: Analog Value 1, Binary Input 1, Multi-state Value 1.
constexpr bacnet::ObjectId kCop{2, 1}, kBi{3, 1}, kMsv{19, 1};

// Property 96 lists the types actually served. An object of type 56 makes the list grow to hold
// that type, although it lies beyond the 51 types of the revision.
TEST(ServerKinds, ObjectTypesSupportedAreThoseServed) {
  DeviceState state = mixed_device();
  std::vector<SimPointDef> extra(1);
  extra[0].key = "np";
  // The point goes through make_point only, which does not refuse, so a type that refuse_points
  // would reject can still be served here.
  extra[0].object_type = "networkPort";  // 56: beyond the 51 types of the revision
  state.points.push_back(make_point(extra[0]));
  Exchange ex{state};
  // Analog Value (2), Binary Input (3), Device (8), Multi-state Value (19), Network Port (56).
  EXPECT_EQ(ex.apdu(read_property_datagram(1, kDevice, 96)),
            "30 01 0C 0C 02 00 00 64 19 60 3E 85 09 07 30 80 10 00 00 00 00 80 3F");
}

// An analog point without a unit answers Units with no-units. Binary and multi-state points answer
// unknown-property.
TEST(ServerKinds, OnlyAnalogPointsHaveUnits) {
  DeviceState state = mixed_device();
  Exchange ex{state};
  EXPECT_EQ(ex.apdu(read_property_datagram(1, kCop, 117)), "30 01 0C 0C 00 80 00 01 19 75 3E 91 5F 3F");  // no-units
  EXPECT_EQ(ex.apdu(read_property_datagram(1, kBi, 117)), "50 01 0C 91 02 91 20");
  EXPECT_EQ(ex.apdu(read_property_datagram(1, kMsv, 117)), "50 01 0C 91 02 91 20");
}

TEST(ServerKinds, PresentValueFollowsTheObjectType) {
  DeviceState state = mixed_device();
  Exchange ex{state};
  // The ack before the value is always 11 octets, 33 hex characters, and " 3F" ends it. size - 36
  // therefore keeps just the value. A short reply such as an error is returned whole.
  const auto present_value = [&](bacnet::ObjectId object) {
    const std::string apdu = ex.apdu(read_property_datagram(1, object, 85));
    return apdu.size() > 33 ? apdu.substr(33, apdu.size() - 36) : apdu;  // the value between 3E and 3F
  };
  EXPECT_EQ(present_value(kCop), "44 40 86 66 66");  // Real 4.2
  EXPECT_EQ(present_value(kBi), "91 01");            // Enumerated active
  // A command may set a value beyond the states: it reads as the largest.
  const std::pair<double, std::string> states[] = {
      {2.4, "21 02"},          {2.5, "21 03"}, {0.2, "21 01"},   {-7.0, "21 01"},
      {std::nan(""), "21 01"}, {5.4, "21 05"}, {300.0, "21 05"}, {1e12, "21 05"},
  };
  // A multi-state point answers an Unsigned state number clamped to 1..5, where 5 is
  // Number_Of_States from max 4.6. So 2.4 → 2, 2.5 → 3, -7 and NaN → 1, and 5.4, 300 and 1e12 → 5.
  for (const auto& [value, unsigned_value] : states) {
    state.points[2].value = value;
    EXPECT_EQ(present_value(kMsv), unsigned_value) << value;
  }
}

// A point takes only what its object type holds; a refused write changes nothing.
TEST(ServerKinds, WritesStoreOnlyWhatThePointCanHold) {
  // Replies to WriteProperty with invoke id 3, and the three object identifiers written to.
  const std::string ack = "20 03 0F", invalid_data_type = "50 03 0F 91 02 91 09", out_of_range = "50 03 0F 91 02 91 25";
  const std::string cop = "00 80 00 01", bi = "00 C0 00 01", msv = "04 C0 00 01";
  const struct {
    std::string name, object, value, apdu;
    double after;
  } cases[] = {
      {"Real to an analog point", cop, "44 41 48 00 00", ack, 12.5},
      {"Real 12.5 to a Binary Input", bi, "44 41 48 00 00", invalid_data_type, 1.0},
      {"Enumerated 0 to a Binary Input", bi, "91 00", ack, 0.0},
      {"Unsigned 2 to a Binary Input", bi, "21 02", out_of_range, 1.0},
      {"Unsigned 3 to a multi-state point", msv, "21 03", ack, 3.0},
      {"Enumerated 4 to a multi-state point", msv, "91 04", ack, 4.0},
      {"Unsigned 5, its Number_Of_States, to a multi-state point", msv, "21 05", ack, 5.0},
      {"Unsigned 6, above its Number_Of_States, to a multi-state point", msv, "21 06", out_of_range, 2.0},
      {"Unsigned 4294967295 to a multi-state point", msv, "24 FF FF FF FF", out_of_range, 2.0},
      {"Unsigned 0 to a multi-state point", msv, "21 00", out_of_range, 2.0},
      {"Unsigned 4294967296 to a multi-state point", msv, "25 05 01 00 00 00 00", out_of_range, 2.0},
      {"Real 2.0 to a multi-state point", msv, "44 40 00 00 00", invalid_data_type, 2.0},
      {"Boolean to a multi-state point", msv, "11", invalid_data_type, 2.0},
      {"CharacterString to a multi-state point", msv, "73 00 68 69", invalid_data_type, 2.0},
  };
  // Each case starts from a fresh device, so a refused write can be checked against untouched
  // start values.
  for (const auto& c : cases) {
    DeviceState state = mixed_device();
    Exchange ex{state};
    EXPECT_EQ(ex.apdu(write_datagram(c.object, "55", c.value)), c.apdu) << c.name;
    const auto& point = c.object == cop ? state.points[0] : c.object == bi ? state.points[1] : state.points[2];
    // msv starts at 2.0, the state number of its base 2.4, not at 2.4 itself.
    const double before = c.object == cop ? 4.2 : c.object == bi ? 1.0 : 2.0;
    // Only an acknowledged write stores its value, marks the point manual and adds one entry to
    // ex.written. A refused write does none of these.
    EXPECT_EQ(point.value, c.apdu == ack ? c.after : before) << c.name;
    EXPECT_EQ(point.manual, c.apdu == ack) << c.name;
    EXPECT_EQ(ex.written.size(), c.apdu == ack ? 1u : 0u) << c.name;
  }
}

// Wraps a ReadPropertyMultiple request. max_apdu_code is the size the requester says it accepts,
// and the default 5 leaves room for every answer here except the large Object_List.
bacnet::Bytes rpm_datagram(std::uint8_t id, const std::vector<bacnet::ReadAccessSpecification>& specs,
                           std::uint8_t max_apdu_code = 5) {
  return confirmed_datagram(id, cs::read_property_multiple, *bacnet::encode_read_property_multiple_request(specs),
                            max_apdu_code);
}

// Declared here because tests above its definition use it.
std::vector<std::uint32_t> properties_in(const std::optional<Reply>& reply);

// Packs type into the top 10 bits and instance into the low 22, then prints the value big-endian.
// For example {8, 100} gives 0x02000064, which prints "02 00 00 64" as in the Device replies.
std::string id_hex(bacnet::ObjectId id) {
  const std::uint32_t v = (id.type << 22) | id.instance;
  return hex_of(std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(v >> 24), static_cast<std::uint8_t>(v >> 16),
                                            static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
}

// One point of each of the nine types, instance 1, labelled by its key.
DeviceState nine_type_device() {
  // The decimals 2, 0 and 40 set the COV_Increment cases below. mso's max of 4 and msv's base of 7
  // above its max of 3 test where Number_Of_States comes from.
  const struct {
    const char *key, *type;
    bool is_bool;
    double base;
    std::optional<double> max;
    std::uint32_t decimals;
  } rows[] = {
      {"ai", "analogInput", false, 20, {}, 2},      {"ao", "analogOutput", false, 50, {}, 0},
      {"av", "analogValue", false, 1, {}, 40},      {"bi", "binaryInput", true, 1, {}, 0},
      {"bo", "binaryOutput", true, 0, {}, 0},       {"bv", "binaryValue", true, 0, {}, 0},
      {"msi", "multiStateInput", false, 3, {}, 0},  {"mso", "multiStateOutput", false, 2, 4.0, 0},
      {"msv", "multiStateValue", false, 7, 3.0, 0},
  };
  std::vector<SimPointDef> defs;
  for (const auto& r : rows) {
    SimPointDef d;
    d.key = d.label = r.key;
    d.object_type = r.type;
    d.object_instance = 1;
    d.is_bool = r.is_bool;
    d.base = r.base;
    d.max = r.max;
    d.decimals = r.decimals;
    // msi has no max, so its states come from the most it can reach: 3 + 1 + 0.5 = 4.5, rounded to
    // 5.
    if (d.key == "msi") d.variance = d.noise = 1.0;  // no max: up to 3 + 1 + 0.5, rounded
    defs.push_back(d);
  }
  return DeviceState{{100, 0}, make_points(defs), {}};
}

// What the standard requires of each type is there, in ALL and REQUIRED alike; the outputs are
// not commandable, so none has Priority_Array (87) or Relinquish_Default (104).
TEST(ServerKinds, EachPointTypeHasWhatItsTypeRequires) {
  DeviceState state = nine_type_device();
  Exchange ex{state};
  using V = std::vector<std::uint32_t>;
  // Expected ALL lists in ascending order. Binary Input and Output add 84, and Binary Value lacks
  // it. Multi-state points have 74 but neither 22 nor 117. REQUIRED is each list without 28.
  const V analog{22, 28, 36, 75, 77, 79, 81, 85, 111, 117};
  const V binary_in_out{28, 36, 75, 77, 79, 81, 84, 85, 111};
  const V binary_value{28, 36, 75, 77, 79, 81, 85, 111};
  const V multi_state{28, 36, 74, 75, 77, 79, 81, 85, 111};
  const struct {
    std::uint32_t type;
    V all;
    std::uint32_t property;  // one the type requires, and its value
    std::string value;
  } cases[] = {
      {0, analog, 22, "44 3C 23 D7 0A"},  // COV_Increment 0.01: two decimals
      {1, analog, 22, "44 3F 80 00 00"},  // 1.0: none
      {2, analog, 22, "44 02 08 1C EA"},  // 1e-37 for 40 decimals: still a positive Real
      {3, binary_in_out, 84, "91 00"},    // Polarity normal
      {4, binary_in_out, 84, "91 00"},   {5, binary_value, 85, "91 00"},
      {13, multi_state, 74, "21 05"},  // Number_Of_States
      {14, multi_state, 74, "21 04"},  // its max
      {19, multi_state, 74, "21 07"},  // its start state, above its max
  };
  for (const auto& c : cases) {
    const bacnet::ObjectId object{c.type, 1};
    // Property 8 asks for ALL and 105 for REQUIRED. Each answer is read back from ex.last.
    ex.apdu(rpm_datagram(1, {{object, {{8, {}}}}}));
    EXPECT_EQ(properties_in(ex.last), c.all) << "ALL of type " << c.type;
    ex.apdu(rpm_datagram(1, {{object, {{105, {}}}}}));
    V required = c.all;
    std::erase(required, 28u);
    EXPECT_EQ(properties_in(ex.last), required) << "REQUIRED of type " << c.type;
    const std::string id = id_hex(object);
    // The property prints as one hex octet, enough for every id in the table.
    const std::string property = hex_of(std::array<std::uint8_t, 1>{static_cast<std::uint8_t>(c.property)});
    EXPECT_EQ(ex.apdu(read_property_datagram(7, object, c.property)),
              "30 07 0C 0C " + id + " 19 " + property + " 3E " + c.value + " 3F")
        << "type " << c.type;
    // No type serves 87 or 104, so both answer unknown-property.
    for (const std::uint32_t absent : {87u, 104u})
      EXPECT_EQ(ex.apdu(read_property_datagram(7, object, absent)), "50 07 0C 91 02 91 20") << c.type << " " << absent;
  }
}

// Writes to what the type requires are denied; a Null, a relinquish, is refused by every point,
// the outputs included, and changes nothing.
TEST(ServerKinds, RequiredPropertiesAreNotWritableAndNothingIsRelinquished) {
  // denied is the error for writing a required property. invalid_data_type is the error for a
  // Null, a relinquish.
  const std::string denied = "50 03 0F 91 02 91 28", invalid_data_type = "50 03 0F 91 02 91 09";
  const struct {
    std::uint32_t type;
    std::string property, value, apdu;
  } cases[] = {
      {0, "16", "44 3F 80 00 00", denied}, {3, "54", "91 01", denied},          {13, "4A", "21 09", denied},
      {1, "55", "00", invalid_data_type},  {4, "55", "00", invalid_data_type},  {14, "55", "00", invalid_data_type},
      {2, "55", "00", invalid_data_type},  {19, "55", "00", invalid_data_type},
  };
  // Every write carries priority 8 ("49 08") after the value. A fresh device per case lets the
  // after-state be compared with a device built anew.
  for (const auto& c : cases) {
    DeviceState state = nine_type_device();
    Exchange ex{state};
    const std::string id = id_hex({c.type, 1});
    EXPECT_EQ(ex.apdu(confirmed_datagram(3, cs::write_property,
                                         bytes_of("0C " + id + " 19 " + c.property + " 3E " + c.value + " 3F 49 08"))),
              c.apdu)
        << c.type << " " << c.property;
    EXPECT_TRUE(ex.written.empty());
    // nine_type_device is rebuilt deterministically, so its values are the untouched start values.
    const DeviceState before = nine_type_device();
    for (std::size_t i = 0; i < state.points.size(); ++i) {
      EXPECT_FALSE(state.points[i].manual) << state.points[i].key;
      EXPECT_EQ(state.points[i].value, before.points[i].value) << state.points[i].key;
    }
  }
}

// A client that does not know the device's instance reads Device 4194303 (ReadProperty: in its
// table); it is answered as the device's own Device object, named by its real identifier.
TEST_F(Server, ReadPropertyMultipleOfDevice4194303IsOfTheDevicesOwn) {
  // Instance 4194303 of the Device type, the instance a client uses when it does not know the
  // device's.
  constexpr bacnet::ObjectId kWildcard{8, 4194303};
  const std::string name = "75 0E 00 53 69 6D 44 65 76 69 63 65 2D 31 30 30";  // "SimDevice-100"
  // Both specifications go into one ack. The wildcard one is answered under 02 00 00 64, the real
  // Device 100, and sat's follows unchanged.
  EXPECT_EQ(ex_.apdu(rpm_datagram(9, {{kWildcard, {{75, {}}, {77, {}}}}, {kSat, {{79, {}}}}})),
            "30 09 0E 0C 02 00 00 64 1E 29 4B 4E C4 02 00 00 64 4F 29 4D 4E " + name +
                " 4F 1F 0C 00 00 00 01 1E 29 4F 4E 91 00 4F 1F");
  // ALL through the wildcard gives the same 21 properties as ALL of kDevice.
  ex_.apdu(rpm_datagram(9, {{kWildcard, {{8, {}}}}}));
  EXPECT_EQ(properties_in(ex_.last).size(), 21u);  // ALL of the Device object
}

TEST_F(Server, ReadPropertyMultipleGoldenAnswer) {
  EXPECT_EQ(ex_.apdu(rpm_datagram(9, {{kSat, {{77, {}}, {85, {}}}}})),
            "30 09 0E 0C 00 00 00 01 1E 29 4D 4E 75 0B 00 53 75 70 70 6C 79 54 65 6D 70 4F 29 55 4E 44 41 B4 00 00 4F "
            "1F");
}

// Each result as ReadProperty answers it: the value, or (class, code) in [5].
TEST_F(Server, ReadPropertyMultipleAnswersAccessErrorsForWhatTheDeviceDoesNotHave) {
  // Head of each object's result list, and the error blocks that take the place of a value.
  const std::string sat = "0C 00 00 00 01 1E ", nine = "0C 00 00 00 09 1E ";
  const std::string unknown_object = "5E 91 01 91 1F 5F", unknown_property = "5E 91 02 91 20 5F";
  const struct {
    std::string name;
    std::vector<bacnet::ReadAccessSpecification> specs;
    std::string data;
  } cases[] = {
      {"an unknown property next to a known one",
       {{kSat, {{70, {}}, {85, {}}}}},
       sat + "29 46 " + unknown_property + " 29 55 4E 44 41 B4 00 00 4F 1F"},
      {"an unknown object",
       {{{0, 9}, {{85, {}}, {77, {}}}}},
       nine + "29 55 " + unknown_object + " 29 4D " + unknown_object + " 1F"},
      {"an Object_List index beyond the list",
       {{kDevice, {{76, 4}, {76, 3}}}},
       "0C 02 00 00 64 1E 29 4C 39 04 5E 91 02 91 2A 5F 29 4C 39 03 4E C4 01 40 00 02 4F 1F"},
      {"ALL of an unknown object", {{{0, 9}, {{8, {}}}}}, nine + "29 08 " + unknown_object + " 1F"},
      {"REQUIRED of an unknown object", {{{0, 9}, {{105, {}}}}}, nine + "29 69 " + unknown_object + " 1F"},
      {"OPTIONAL of an unknown object", {{{0, 9}, {{80, {}}}}}, nine + "29 50 " + unknown_object + " 1F"},
      {"an array index on a property that is no array",
       {{kSat, {{85, 1}, {77, 0}}}},
       sat + "29 55 39 01 5E 91 02 91 32 5F 29 4D 39 00 5E 91 02 91 32 5F 1F"},
      {"a known object after an unknown one",
       {{{0, 9}, {{8, {}}}}, {kSat, {{79, {}}}}},
       nine + "29 08 " + unknown_object + " 1F " + sat + "29 4F 4E 91 00 4F 1F"},
  };
  // Each case is one whole ack with invoke id 9, so the results of good and bad entries come in
  // request order.
  for (const auto& c : cases) EXPECT_EQ(ex_.apdu(rpm_datagram(9, c.specs)), "30 09 0E " + c.data) << c.name;
}

// Decodes the last reply, skipping the 2-octet NPDU that a reply without network addresses
// carries. It lists the property ids of a ComplexAck with exactly one result list, in reply order.
// Anything else, including no reply, gives an empty list.
std::vector<std::uint32_t> properties_in(const std::optional<Reply>& reply) {
  std::vector<std::uint32_t> out;
  if (!reply) return out;
  const auto bvlc = bacnet::decode_bvlc(reply->datagram);
  const auto apdu = bacnet::decode_apdu(bvlc->npdu.subspan(2));
  if (!apdu || apdu->type != bacnet::PduType::ComplexAck) return out;
  auto results = bacnet::decode_read_property_multiple_ack(apdu->data);
  if (!results || results->size() != 1) return out;
  for (const auto& r : (*results)[0].results) out.push_back(r.property);
  return out;
}

// For an unknown object nothing is expanded: one result for property 8 carries unknown-object.
TEST_F(Server, ReadPropertyMultipleExpandsAllRequiredAndOptional) {
  using V = std::vector<std::uint32_t>;
  const struct {
    bacnet::ObjectId object;
    std::uint32_t group;
    V properties;
  } cases[] = {
      {kSat, 8, {22, 28, 36, 75, 77, 79, 81, 85, 111, 117}},
      {kSat, 105, {22, 36, 75, 77, 79, 81, 85, 111, 117}},
      {kSat, 80, {28}},
      {kFan, 105, {36, 75, 77, 79, 81, 85, 111}},
      {kFan, 80, {28}},
      {kDevice, 8, {11, 12, 28, 30, 44, 62, 70, 73, 75, 76, 77, 79, 96, 97, 98, 107, 112, 120, 121, 139, 155}},
      {kDevice, 105, {11, 12, 30, 44, 62, 70, 73, 75, 76, 77, 79, 96, 97, 98, 107, 112, 120, 121, 139, 155}},
      {kDevice, 80, {28}},
      {{0, 9}, 8, {8}},  // nothing to expand: one unknown-object
  };
  for (const auto& c : cases) {
    ex_.apdu(rpm_datagram(1, {{c.object, {{c.group, {}}}}}));
    EXPECT_EQ(properties_in(ex_.last), c.properties) << c.object.type << " group " << c.group;
  }
}

// sample_device starts sat at 22.5 and fan at 1.0, the values in the refused rows. An analog point
// takes Unsigned 7 as 7.0 and Boolean TRUE as 1.0. A binary point takes Enumerated 0/1, Unsigned 1
// and Boolean. Enumerated 2 and Unsigned 7 are out of range, while Real, Signed, Null,
// CharacterString, Double or no value are the wrong data type.
TEST_F(Server, WriteProperty) {
  const std::string sat = "00 00 00 01", fan = "01 40 00 02", device = "02 00 00 64";
  const std::string ack = "20 03 0F";
  const struct {
    std::string name, object, property, value, apdu;
    double sat_after, fan_after;
  } cases[] = {
      {"Real to an analog point", sat, "55", "44 3F 80 00 00", ack, 1.0, 1.0},
      {"Enumerated to a binary point", fan, "55", "91 00", ack, 22.5, 0.0},
      {"Unsigned to an analog point", sat, "55", "21 07", ack, 7.0, 1.0},
      {"Boolean to an analog point", sat, "55", "11", ack, 1.0, 1.0},
      {"Real to a binary point", fan, "55", "44 3F 40 00 00", "50 03 0F 91 02 91 09", 22.5, 1.0},
      {"Enumerated 2 to a binary point", fan, "55", "91 02", "50 03 0F 91 02 91 25", 22.5, 1.0},  // out of range
      {"Unsigned 1 to a binary point", fan, "55", "21 01", ack, 22.5, 1.0},
      {"Unsigned 7 to a binary point", fan, "55", "21 07", "50 03 0F 91 02 91 25", 22.5, 1.0},
      {"Boolean FALSE to a binary point", fan, "55", "10", ack, 22.5, 0.0},
      {"Signed to a binary point", fan, "55", "31 01", "50 03 0F 91 02 91 09", 22.5, 1.0},
      {"Null", sat, "55", "00", "50 03 0F 91 02 91 09", 22.5, 1.0},
      {"CharacterString", sat, "55", "73 00 68 69", "50 03 0F 91 02 91 09", 22.5, 1.0},
      {"Double", sat, "55", "55 08 3F F0 00 00 00 00 00 00", "50 03 0F 91 02 91 09", 22.5, 1.0},
      {"no value", sat, "55", "", "50 03 0F 91 02 91 09", 22.5, 1.0},
      {"Object_Name", sat, "4D", "71 00", "50 03 0F 91 02 91 28", 22.5, 1.0},
      {"Out_Of_Service", sat, "51", "11", "50 03 0F 91 02 91 28", 22.5, 1.0},
      {"Present_Value[3]", sat, "55 29 03", "44 3F 80 00 00", "50 03 0F 91 02 91 32", 22.5, 1.0},
      {"Present_Value[0]", fan, "55 29 00", "91 00", "50 03 0F 91 02 91 32", 22.5, 1.0},
      {"Object_List[1]", device, "4C 29 01", "C4 00 00 00 01", "50 03 0F 91 02 91 28", 22.5, 1.0},
      {"COV_Increment", sat, "16", "44 3F 80 00 00", "50 03 0F 91 02 91 28", 22.5, 1.0},
      {"an unknown object", "00 00 00 09", "55", "44 3F 80 00 00", "50 03 0F 91 01 91 1F", 22.5, 1.0},
      {"the Device object's name", device, "4D", "71 00", "50 03 0F 91 02 91 28", 22.5, 1.0},
      {"the Device object's present value", device, "55", "44 3F 80 00 00", "50 03 0F 91 02 91 20", 22.5, 1.0},
  };
  // Each case gets its own state, so one write cannot leak into the next case.
  for (const auto& c : cases) {
    DeviceState state = sample_device();
    Exchange ex{state};
    EXPECT_EQ(ex.apdu(write_datagram(c.object, c.property, c.value)), c.apdu) << c.name;
    EXPECT_EQ(state.points[0].value, c.sat_after) << c.name;
    EXPECT_EQ(state.points[1].value, c.fan_after) << c.name;
    // An acknowledged write records the key and stored value of the point it changed. Nothing else
    // counts as a change.
    const bool changed = c.apdu == ack;
    EXPECT_EQ(state.points[0].manual || state.points[1].manual, changed) << c.name;
    ASSERT_EQ(ex.written.size(), changed ? 1u : 0u) << c.name;
    if (changed) {
      const auto& point = c.object == sat ? state.points[0] : state.points[1];
      EXPECT_EQ(ex.written[0], std::pair(point.key, point.value)) << c.name;
    }
  }
}

// The priority is not used, but one outside 1..16 is rejected before anything else is looked at.
TEST_F(Server, WritePriorities) {
  // Priorities 1..16 are accepted and otherwise ignored. 0, 17, 255 and a two-octet priority are
  // rejected.
  const std::string ack = "20 03 0F", out_of_range = "60 03 06";
  const struct {
    std::string object, priority, apdu;
  } cases[] = {
      {"00 00 00 01", "", ack},
      {"00 00 00 01", "49 01", ack},
      {"00 00 00 01", "49 10", ack},
      {"00 00 00 01", "49 00", out_of_range},
      {"00 00 00 01", "49 11", out_of_range},
      {"00 00 00 01", "49 FF", out_of_range},
      {"00 00 00 01", "4A 01 01", out_of_range},
      {"00 00 00 09", "49 00", out_of_range},  // an unknown object at priority 0
      {"00 00 00 09", "49 08", "50 03 0F 91 01 91 1F"},
  };
  for (const auto& c : cases) {
    DeviceState state = sample_device();
    Exchange ex{state};
    EXPECT_EQ(ex.apdu(confirmed_datagram(3, cs::write_property,
                                         bytes_of("0C " + c.object + " 19 55 3E 44 3F 80 00 00 3F " + c.priority))),
              c.apdu)
        << c.object << " at " << c.priority;
    // A rejected priority leaves the point automatic, just like an error does.
    EXPECT_EQ(state.points[0].manual, c.apdu == ack) << c.object << " at " << c.priority;
  }
}

// Tools keep a device's objects by its Database_Revision: the same objects and names under one
// device id give the same number, any other set another.
TEST(ServerDatabaseRevision, FollowsTheObjects) {
  // Reads Database_Revision (155) of the Device. The 33-character head is fixed, so only the value
  // after it differs between calls.
  const auto revision = [](std::uint32_t device_id, const std::vector<SimPointDef>& defs) {
    DeviceState state{{device_id, 0}, make_points(defs), {}};
    Exchange ex{state};
    const std::string apdu = ex.apdu(read_property_datagram(7, {8, device_id}, 155));
    // The trailing "2" is the first hex digit of an Unsigned tag. The value's length may vary, so
    // only that digit is fixed.
    const std::string head = "30 07 0C 0C " + id_hex({8, device_id}) + " 19 9B 3E 2";
    EXPECT_TRUE(apdu.starts_with(head)) << apdu;  // an Unsigned
    return apdu;
  };
  const auto base = sample_points();
  auto renamed = base, moved = base, retyped = base, reordered = base, valued = base;
  renamed[1].label = "Supply fan";
  moved[1].object_instance = 3;
  retyped[1].object_type = "binaryOutput";
  std::swap(reordered[0], reordered[1]);
  // Start value and unit are not part of the objects, so this set keeps the revision.
  valued[0].base = 99.0;  // values are not objects
  valued[0].unit = "%";
  const std::string first = revision(100, base);
  EXPECT_EQ(revision(100, base), first);
  EXPECT_EQ(revision(100, valued), first);
  for (const auto& other : {renamed, moved, retyped, reordered, std::vector<SimPointDef>{}})
    EXPECT_NE(revision(100, other).substr(33), first.substr(33));
  EXPECT_NE(revision(101, base).substr(33), first.substr(33));
}

// A ReadPropertyMultiple is rejected whole when any part is unreadable, even if earlier
// specifications could be answered. ReadRange is not served. A segmented request is aborted. I-Am,
// acks, network messages, BVLC results, datagrams that are not BACnet/IP and truncated frames get
// no reply at all.
TEST_F(Server, UnreadableAndUnservedRequests) {
  const struct {
    std::string name;
    bacnet::Bytes datagram;
    std::string apdu;
  } cases[] = {
      {"ReadProperty cut short", confirmed_datagram(4, cs::read_property, bytes_of("0C 00 00")), "60 04 04"},
      {"ReadProperty without its property", confirmed_datagram(4, cs::read_property, bytes_of("0C 00 00 00 01")),
       "60 04 05"},
      {"WriteProperty without its value", confirmed_datagram(4, cs::write_property, bytes_of("0C 00 00 00 01 19 55")),
       "60 04 05"},
      {"ReadPropertyMultiple cut inside its list",
       confirmed_datagram(4, cs::read_property_multiple, bytes_of("0C 00 00 00 01 1E 09 55")), "60 04 05"},
      {"ReadPropertyMultiple without data", confirmed_datagram(4, cs::read_property_multiple, {}), "60 04 05"},
      // Rejected whole, though the specification before the fault could be answered.
      {"ReadPropertyMultiple cut inside its second specification",
       confirmed_datagram(4, cs::read_property_multiple, bytes_of("0C 00 00 00 01 1E 09 55 1F 0C 00")), "60 04 04"},
      {"ReadPropertyMultiple with an empty second list",
       confirmed_datagram(4, cs::read_property_multiple, bytes_of("0C 00 00 00 01 1E 09 55 1F 0C 00 00 00 01 1E 1F")),
       "60 04 05"},
      {"SubscribeCOV without its object", confirmed_datagram(4, cs::subscribe_cov, bytes_of("09 07")), "60 04 05"},
      {"ReadRange", confirmed_datagram(4, cs::read_range, bytes_of("0C 05 00 00 01")), "60 04 09"},
      {"a segmented request", bytes_of("81 0A 00 0E 01 04 08 05 04 00 01 0C 0C 00"), "71 04 04"},
      {"an I-Am", bytes_of("81 0B 00 14 01 00 10 00 C4 02 00 00 65 22 01 E0 91 03 21 00"), ""},
      {"a Simple-ACK", bytes_of("81 0A 00 09 01 00 20 04 0F"), ""},
      {"a network-layer message", bytes_of("81 0B 00 08 01 80 00 00"), ""},  // Who-Is-Router-To-Network
      {"a BVLC-Result", bytes_of("81 00 00 06 00 00"), ""},
      {"not BACnet/IP", bytes_of("82 0A 00 0C 01 00 10 08"), ""},
      {"a BVLC length beyond the datagram", bytes_of("81 0A 00 20 01 00 10 08"), ""},
      {"three octets", bytes_of("81 0A 00"), ""},
      {"no APDU", bytes_of("81 0A 00 06 01 00"), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ex_.apdu(c.datagram), c.apdu) << c.name;
}

// The request of an Original-Unicast-NPDU datagram, forwarded by a BBMD as naming `origin`.
bacnet::Bytes forwarded(const bacnet::BipAddress& origin, const bacnet::Bytes& datagram) {
  // subspan(4) drops the 4-octet BVLC header. What remains is wrapped again as a Forwarded-NPDU
  // naming origin.
  return *bacnet::encode_forwarded_npdu(origin, bacnet::ByteSpan(datagram).subspan(4));
}

// A host 10.250.0.1/24 with its loopback.
HostAddresses host_on_10_250_0() {
  return {{0x7F000001, 0x0AFA0001}, {0x0AFA00FF}, {{0x7F000000, 0xFF000000}, {0x0AFA0000, 0xFFFFFF00}}};
}

// A BBMD forwards broadcasts only, from one of this host's subnets: a forwarded Who-Is is
// answered at its origin, anything else forwarded is not answered and changes nothing; and no
// answer goes where no one peer asks from.
TEST_F(Server, ForwardedRequests) {
  // bbmd lies on the host's 10.250.0/24, and off_subnet lies on no subnet of this host.
  const auto bbmd = bacnet::Endpoint::ipv4(0x0AFA0002, 47808);        // 10.250.0.2
  const auto off_subnet = bacnet::Endpoint::ipv4(0x0AFB0002, 47808);  // 10.251.0.2
  const std::string i_am = "10 00 C4 02 00 00 64 22 01 E0 91 03 21 00";
  const auto write_sat =
      confirmed_datagram(3, cs::write_property, bytes_of("0C 00 00 00 01 19 55 3E 44 3F 80 00 00 3F"));
  const struct {
    std::string name;
    bacnet::BipAddress origin;
    bacnet::Endpoint from;
    bacnet::Bytes request;
    std::string apdu;
  } cases[] = {
      {"a Who-Is from a third host", {{10, 250, 0, 3}, 47808}, bbmd, who_is_datagram(), i_am},
      {"a Who-Is over loopback, from loopback", {{127, 0, 0, 9}, 47809}, kClient, who_is_datagram(), i_am},
      {"a ReadProperty", {{10, 250, 0, 3}, 47808}, bbmd, read_property_datagram(7, kSat, 85), ""},
      {"a ReadPropertyMultiple", {{10, 250, 0, 3}, 47808}, bbmd, rpm_datagram(7, {{kDevice, {{8, {}}}}}), ""},
      {"a WriteProperty", {{10, 250, 0, 3}, 47808}, bbmd, write_sat, ""},
      {"a SubscribeCOV",
       {{10, 250, 0, 3}, 47808},
       bbmd,
       confirmed_datagram(5, cs::subscribe_cov, *bacnet::encode_subscribe_cov_request({7, kSat, false, 60})),
       ""},
      {"a ReadProperty over loopback", {{127, 0, 0, 9}, 47809}, kClient, read_property_datagram(7, kSat, 85), ""},
      {"a Who-Is naming loopback, from another host", {{127, 0, 0, 1}, 47809}, bbmd, who_is_datagram(), ""},
      {"a Who-Is naming a group", {{239, 255, 255, 250}, 1900}, bbmd, who_is_datagram(), ""},
      {"a Who-Is naming the limited broadcast", {{255, 255, 255, 255}, 47808}, bbmd, who_is_datagram(), ""},
      {"a Who-Is naming 0.0.0.0", {{0, 0, 0, 0}, 47808}, bbmd, who_is_datagram(), ""},
      {"a Who-Is naming the device itself", {{127, 0, 0, 1}, 47808}, kClient, who_is_datagram(), ""},
      {"a Who-Is from a host on no subnet of this one", {{10, 250, 0, 3}, 47808}, off_subnet, who_is_datagram(), ""},
      {"a Who-Is naming this host at another port", {{10, 250, 0, 1}, 47809}, bbmd, who_is_datagram(), ""},
      {"a Who-Is naming this host, from this host", {{10, 250, 0, 1}, 47809}, kClient, who_is_datagram(), i_am},
  };
  for (const auto& c : cases) {
    DeviceState state = sample_device();
    // Port 47808 and the fixed host make the checks on origin and sender deterministic.
    state.port = 47808;
    state.host = HostAddressCache(host_on_10_250_0);
    Exchange ex{state};
    // The second argument of apdu() is the UDP sender, here the forwarding host.
    EXPECT_EQ(ex.apdu(forwarded(c.origin, c.request), c.from), c.apdu) << c.name;
    if (!c.apdu.empty()) {
      ASSERT_TRUE(ex.last) << c.name;
      // An answer goes to the origin named in the forwarded frame, not to the BBMD, and as a plain
      // unicast.
      EXPECT_EQ(ex.last->to, bacnet::Endpoint::ipv4(c.origin.ip, c.origin.port)) << c.name;
      EXPECT_EQ(bacnet::ByteSpan(ex.last->datagram)[1], 0x0A) << c.name;  // sent by unicast
    }
    // A forwarded request never writes, never marks a point manual and never subscribes, whether
    // it was answered or not.
    EXPECT_TRUE(ex.written.empty()) << c.name;
    EXPECT_FALSE(state.points[0].manual) << c.name;
    EXPECT_TRUE(state.subscriptions.entries().empty()) << c.name;
  }
}

// A request through a router is answered through it; one for another network is not answered.
TEST_F(Server, RoutedRequests) {
  // A ReadProperty request of sat's Present_Value, and its ack, reused by the routed cases below.
  const std::string read_sat = "00 05 05 0C 0C 00 00 00 01 19 55";  // ReadProperty of sat's Present_Value
  const std::string answer = "30 05 0C 0C 00 00 00 01 19 55 3E 44 41 B4 00 00 3F";
  const std::string i_am = "10 00 C4 02 00 00 64 22 01 E0 91 03 21 00";
  const struct {
    // A request carrying a source network and MAC is answered to that network and MAC through the
    // router, with hop count FF. A request for another network, or one with no MAC, or from the
    // global broadcast network, gets no answer.
    std::string name, npdu_and_apdu, answer;  // the whole answer datagram after 81 0A and its length
  } cases[] = {
      {"from network 5, MAC 0A", "01 0C 00 05 01 0A " + read_sat, "01 20 00 05 01 0A FF " + answer},
      {"a Who-Is from network 9, a 6-octet MAC", "01 08 00 09 06 7F 00 00 02 BA C0 10 08",
       "01 20 00 09 06 7F 00 00 02 BA C0 FF " + i_am},
      {"to the global broadcast", "01 20 FF FF 00 FF 10 08", "01 00 " + i_am},
      {"to the global broadcast from network 5", "01 28 FF FF 00 00 05 01 0A FE 10 08", "01 20 00 05 01 0A FF " + i_am},
      {"to network 7", "01 24 00 07 01 0A FF " + read_sat, ""},
      {"to network 7, all of it", "01 20 00 07 00 FF 10 08", ""},
      {"from network 5 without a MAC", "01 0C 00 05 00 " + read_sat, ""},
      {"from the global broadcast network", "01 0C FF FF 01 0A " + read_sat, ""},
  };
  for (const auto& c : cases) {
    const auto npdu = bytes_of(c.npdu_and_apdu);
    // The BVLC length fits one octet because these frames are shorter than 256 octets.
    bacnet::Bytes datagram{0x81, 0x0A, 0x00, static_cast<std::uint8_t>(4 + npdu.size())};
    datagram.insert(datagram.end(), npdu.begin(), npdu.end());
    ex_.apdu(datagram);
    if (c.answer.empty()) {
      EXPECT_FALSE(ex_.last) << c.name;
      continue;
    }
    ASSERT_TRUE(ex_.last) << c.name;
    // The answer goes back to the UDP sender, the router. Its NPDU carries the requester's network
    // and MAC.
    EXPECT_EQ(ex_.last->to, kClient) << c.name;  // the router's own address
    EXPECT_EQ(hex_of(bacnet::ByteSpan(ex_.last->datagram).subspan(4)), c.answer) << c.name;
  }
}

// Code 0 admits too little for ALL of the Device, so the answer is an abort and nothing is listed.
// Code 5 fits it.
TEST_F(Server, AnswersLargerThanTheRequesterTakesAreAborted) {
  // ALL of the Device object is more than 50 octets.
  EXPECT_EQ(ex_.apdu(rpm_datagram(6, {{kDevice, {{8, {}}}}}, 0)), "71 06 04");
  EXPECT_EQ(properties_in(ex_.last), std::vector<std::uint32_t>{});
  EXPECT_NE(ex_.apdu(rpm_datagram(6, {{kDevice, {{8, {}}}}}, 5)), "71 06 04");
  // ALL of the Device of a nine-point template fits the 480 octets explorers take.
  std::vector<SimPointDef> nine(9);
  for (std::size_t i = 0; i < nine.size(); ++i) {
    nine[i].key = nine[i].label = "DischargeAirTemp" + std::to_string(i);
    nine[i].object_type = "analogInput";
    nine[i].object_instance = static_cast<std::uint32_t>(i);
  }
  // Device instance 4194303 with nine long labels is the largest such Device. Read through the
  // wildcard, which here is also its real instance, its ALL answer still fits code 3.
  DeviceState template_sized{{4194303, 65535}, make_points(nine), {}};
  Exchange template_ex{template_sized};
  const auto all = template_ex.apdu(rpm_datagram(6, {{{8, 4194303}, {{8, {}}}}}, 3));
  EXPECT_EQ(properties_in(template_ex.last).size(), 21u) << all;

  // An Object_List beyond what one BACnet/IP frame carries.
  std::vector<SimPointDef> defs(400);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    defs[i].key = "p" + std::to_string(i);
    defs[i].label = defs[i].key;
    defs[i].object_type = "av";
    defs[i].object_instance = static_cast<std::uint32_t>(i);
  }
  DeviceState big{{100, 0}, make_points(defs), {}};
  Exchange ex{big};
  EXPECT_EQ(ex.apdu(read_property_datagram(8, kDevice, 76)), "71 08 04");
  EXPECT_EQ(ex.apdu(read_property_datagram(8, kDevice, 76, 0)), "30 08 0C 0C 02 00 00 64 19 4C 29 00 3E 22 01 91 3F");
}

// When confirmed and lifetime are both empty, the request is a cancellation.
bacnet::Bytes subscribe_datagram(std::uint32_t process_id, bacnet::ObjectId object, std::optional<bool> confirmed,
                                 std::optional<std::uint32_t> lifetime) {
  const auto data = *bacnet::encode_subscribe_cov_request({process_id, object, confirmed, lifetime});
  return confirmed_datagram(5, cs::subscribe_cov, data);
}

// A lifetime of 60 sets expiry to now + 60 s, and a lifetime of 0 sets no expiry. drop_expired
// keeps an entry at 59 s and drops it at exactly 60 s.
TEST_F(Server, SubscriptionsAreHeldUntilTheirLifetimeEnds) {
  const auto now = ex_.now;
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, kSat, false, 60)), "20 05 05");
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, kFan, true, 0)), "20 05 05");  // 0: for the device's life
  ASSERT_EQ(state_.subscriptions.entries().size(), 2u);
  const auto& sat = state_.subscriptions.entries()[0];
  EXPECT_EQ(sat.object, kSat);
  EXPECT_EQ(sat.subscriber_process_id, 7u);
  EXPECT_FALSE(sat.issue_confirmed_notifications);
  EXPECT_EQ(sat.expiry, now + 60s);
  EXPECT_TRUE(state_.subscriptions.entries()[1].issue_confirmed_notifications);
  EXPECT_FALSE(state_.subscriptions.entries()[1].expiry);

  state_.subscriptions.drop_expired(now + 59s);
  EXPECT_EQ(state_.subscriptions.entries().size(), 2u);
  state_.subscriptions.drop_expired(now + 60s);
  ASSERT_EQ(state_.subscriptions.entries().size(), 1u);
  EXPECT_EQ(state_.subscriptions.entries()[0].object, kFan);
}

// A new subscription for the same object replaces the old one whatever process or sender it comes
// from. The replacement is stored last, so fan moves to index 0.
TEST_F(Server, ASubscriptionReplacesTheOneForTheSameObject) {
  const auto other = bacnet::Endpoint::ipv4(0x7F000002, 47808);
  ex_.apdu(subscribe_datagram(7, kSat, false, 60));
  ex_.apdu(subscribe_datagram(8, kFan, false, 60));
  EXPECT_EQ(ex_.apdu(subscribe_datagram(9, kSat, false, 300), other), "20 05 05");
  ASSERT_EQ(state_.subscriptions.entries().size(), 2u);
  EXPECT_EQ(state_.subscriptions.entries()[0].object, kFan);
  EXPECT_EQ(state_.subscriptions.entries()[1].subscriber_process_id, 9u);
  EXPECT_EQ(state_.subscriptions.entries()[1].subscriber, other);
}

// A cancellation removes only the entry with the same object, process id and sender. A
// cancellation that matches nothing is still acknowledged.
TEST_F(Server, ACancellationEndsOnlyItsSubscribersSubscription) {
  ex_.apdu(subscribe_datagram(7, kSat, false, 60));
  EXPECT_EQ(ex_.apdu(subscribe_datagram(8, kSat, {}, {})), "20 05 05");  // another process
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, kSat, {}, {}), bacnet::Endpoint::ipv4(0x7F000002, 50000)), "20 05 05");
  EXPECT_EQ(state_.subscriptions.entries().size(), 1u);
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, kSat, {}, {})), "20 05 05");
  EXPECT_TRUE(state_.subscriptions.entries().empty());
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, kFan, {}, {})), "20 05 05");  // none held: still acknowledged
  EXPECT_TRUE(state_.subscriptions.entries().empty());
}

// An unknown object is an error. The Device is acknowledged but not stored.
TEST_F(Server, SubscriptionsForObjectsThatAreNotPoints) {
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, {0, 9}, false, 60)), "50 05 05 91 01 91 1F");
  EXPECT_EQ(ex_.apdu(subscribe_datagram(7, kDevice, false, 60)), "20 05 05");
  EXPECT_TRUE(state_.subscriptions.entries().empty());
}

// kCapacity + 1 points give enough distinct objects to overfill the table. Only the first entry
// expires, after 10 s.
TEST_F(Server, TheSubscriptionTableIsBounded) {
  std::vector<SimPointDef> defs(SubscriptionTable::kCapacity + 1);
  for (std::size_t i = 0; i < defs.size(); ++i) {
    defs[i].key = "p" + std::to_string(i);
    defs[i].object_type = "av";
    defs[i].object_instance = static_cast<std::uint32_t>(i);
  }
  DeviceState state{{100, 0}, make_points(defs), {}};
  Exchange ex{state};
  for (std::uint32_t i = 0; i < SubscriptionTable::kCapacity; ++i)
    ASSERT_EQ(ex.apdu(subscribe_datagram(1, {2, i}, false, i == 0 ? 10 : 0)), "20 05 05") << i;
  const bacnet::ObjectId last{2, static_cast<std::uint32_t>(SubscriptionTable::kCapacity)};
  // When the table is full a new object is refused with no-space, while a replacement for an
  // object already held still fits.
  EXPECT_EQ(ex.apdu(subscribe_datagram(1, last, false, 0)), "50 05 05 91 03 91 13");  // (resources, no-space)
  EXPECT_EQ(ex.apdu(subscribe_datagram(2, {2, 5}, false, 0)), "20 05 05");            // a replacement still fits
  // Once the first one has expired there is room again.
  ex.now += 10s;
  EXPECT_EQ(ex.apdu(subscribe_datagram(1, last, false, 0)), "20 05 05");
  EXPECT_EQ(state.subscriptions.entries().size(), SubscriptionTable::kCapacity);
}

}  // namespace
}  // namespace pq_bacnet::device
