// Points of the simulated device: the unit table, the value generator at fixed times, display
// texts and the definitions the device refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "device/generator.hpp"
#include "device/points.hpp"

namespace pq_bacnet::device {
namespace {

using namespace std::chrono_literals;

// Builds the smallest definition a test needs: the label copies the key, the instance is 1 and the
// type defaults to the short text "av". Each test then sets only the fields it checks.
SimPointDef def(std::string key, std::string type = "av") {
  SimPointDef d;
  d.key = std::move(key);
  d.label = d.key;
  d.object_type = std::move(type);
  d.object_instance = 1;
  return d;
}

// Unit texts must match exactly. A change of case ("°c", "rpm", "kw"), a leading space, "m3/s"
// written for "m³/s", an unknown unit such as "K", the empty text and no unit at all each give 95,
// the no-units number.
TEST(Points, UnitTable) {
  const std::pair<std::optional<std::string>, std::uint32_t> cases[] = {
      {"%", 98},  {"W", 47},  {"kW", 48},   {"Pa", 53},   {"kPa", 54},  {"bar", 55},        {"Hz", 27},
      {"°C", 62}, {"°F", 64}, {"RPM", 104}, {"CFM", 84},  {"m³/s", 85}, {"°c", 95},         {"rpm", 95},
      {"kw", 95}, {" %", 95}, {"", 95},     {"m3/s", 95}, {"K", 95},    {std::nullopt, 95},  // no-units
  };
  // value_or prints "(none)" for the case with no unit, so a failure still names its row.
  for (const auto& [unit, units] : cases) EXPECT_EQ(unit_enum(unit), units) << unit.value_or("(none)");
}

// make_point turns a definition into a served object. A type text that resolves to nothing becomes
// Analog Value, a period of 0 is stored as 1, the start value is the base, and the point begins
// not manual.
TEST(Points, FromDefinitions) {
  auto d = def("x", "bogus");
  d.period = 0;
  d.base = 3.5;
  d.unit = "kPa";
  const SimObj p = make_point(d);
  EXPECT_EQ(p.object_type, 2u);  // a type text that names none: Analog Value
  EXPECT_EQ(p.period, 1u);
  EXPECT_EQ(p.value, 3.5);
  EXPECT_EQ(p.units, 54u);
  EXPECT_FALSE(p.manual);
  // The type text is matched whatever the case of its first letter: "BinaryInput" still gives
  // Binary Input (3).
  EXPECT_EQ(make_point(def("y", "BinaryInput")).object_type, 3u);
}

// Only analog objects have Units; a unit text without a number gives no-units.
TEST(Points, KindAndUnitsFollowTheObjectType) {
  // An empty units here means the object has no Units property at all, which differs from 95, the
  // no-units value an analog point reports.
  const struct {
    std::string type;
    std::optional<std::string> unit;
    PointKind kind;
    std::optional<std::uint32_t> units;
  } cases[] = {
      {"analogInput", "°C", PointKind::Analog, 62},
      {"analogOutput", {}, PointKind::Analog, 95},
      {"analogValue", "COP", PointKind::Analog, 95},
      {"bogus", "kW", PointKind::Analog, 48},
      {"loop", "%", PointKind::Analog, 98},
      {"binaryInput", "%", PointKind::Binary, {}},
      {"binaryOutput", {}, PointKind::Binary, {}},
      {"binaryValue", {}, PointKind::Binary, {}},
      {"multiStateInput", "%", PointKind::MultiState, {}},
      {"multiStateOutput", {}, PointKind::MultiState, {}},
      {"multiStateValue", {}, PointKind::MultiState, {}},
  };
  // make_point only classifies and does not refuse, so "loop" still gives an Analog point here
  // although refuse_point rejects that type elsewhere.
  for (const auto& c : cases) {
    auto d = def("p", c.type);
    d.unit = c.unit;
    const SimObj p = make_point(d);
    EXPECT_EQ(p.kind, c.kind) << c.type;
    EXPECT_EQ(p.units, c.units) << c.type;
  }
}

// 4194303 is 2^22 - 1, the largest value that fits the 22 instance bits of an object identifier.
// Both limits are inclusive: the instance and the decimal count exactly at them pass, and one more
// is refused with a text that starts with the point's key.
TEST(Points, DefinitionsTheDeviceCannotServe) {
  auto d = def("big");
  d.object_instance = 4194303;
  d.decimals = 65535;
  // refuse_point returns an empty optional when it can serve the definition and the reason text
  // when it cannot.
  EXPECT_FALSE(refuse_point(d));
  d.object_instance = 4194304;
  EXPECT_EQ(refuse_point(d), "Point big: object instance 4194304 is above 4194303, the largest BACnet object instance");
  d.object_instance = 1;
  d.decimals = 65536;
  EXPECT_EQ(refuse_point(d), "Point big: 65536 decimals are more than the 65535 a display text can show");
}

// A point is an Analog, Binary or Multi-state Input, Output or Value; a text that names no
// object type is an Analog Value. Any other type is refused, whatever it is called.
TEST(Points, OnlyThePointTypesArePoints) {
  // A refusal reads "Point <key>: <type text>" and then this suffix. The type is quoted as it was
  // written, not under its resolved name.
  const std::string why =
      " is not an object type a point can have (Analog, Binary or Multi-state Input, Output or Value)";
  // The last row sets is_bool on "device" to show that the type is checked first, so only the type
  // refusal is reported.
  const struct {
    std::string type;
    bool is_bool;
    bool refused;
  } cases[] = {
      {"analogInput", false, false},
      {"analogOutput", false, false},
      {"analogValue", false, false},
      {"binaryInput", true, false},
      {"binaryOutput", true, false},
      {"binaryValue", true, false},
      {"multiStateInput", false, false},
      {"multiStateOutput", false, false},
      {"multiStateValue", false, false},
      {"ai", false, false},
      {"MultiStateValue", false, false},
      {"bogus", false, false},  // names none: Analog Value
      {"", false, false},
      {"device", false, true},
      {"trendLog", false, true},
      {"trend_log_multiple", false, true},
      {"schedule", false, true},
      {"calendar", false, true},
      {"notificationClass", false, true},
      {"IntegerValue", false, true},
      {"loop", false, true},
      {"NetworkPort", false, true},
      {"Custom(300)", false, true},
      {"Reserved(70)", false, true},
      {"device", true, true},  // refused for its type, not for is_bool
  };
  // Expects nullopt for an accepted type and the full text built from key "p" for a refused one.
  for (const auto& c : cases) {
    auto d = def("p", c.type);
    d.is_bool = c.is_bool;
    EXPECT_EQ(refuse_point(d), c.refused ? std::optional("Point p: " + c.type + why) : std::nullopt) << c.type;
  }
}

// is_bool is set exactly for Binary Input, Output and Value.
TEST(Points, IsBoolMustMatchTheObjectType) {
  // Short names such as "bo" are resolved before the is_bool check. "bogus" resolves to Analog
  // Value, so it must not carry is_bool.
  const struct {
    std::string type;
    bool is_bool;
    std::optional<std::string> why;
  } cases[] = {
      {"binaryInput", true, {}},
      {"bo", true, {}},
      {"binaryValue", false, "Point p: binaryValue is a binary object type, but is_bool is not set"},
      {"analogInput", false, {}},
      {"analogValue", true, "Point p: analogValue is not a binary object type, but is_bool is set"},
      {"multiStateValue", true, "Point p: multiStateValue is not a binary object type, but is_bool is set"},
      {"multiStateInput", false, {}},
      {"bogus", true, "Point p: bogus is not a binary object type, but is_bool is set"},  // Analog Value
  };
  for (const auto& c : cases) {
    auto d = def("p", c.type);
    d.is_bool = c.is_bool;
    EXPECT_EQ(refuse_point(d), c.why) << c.type;
  }
}

// state_number rounds half up to a whole state (2.4 → 2, 2.5 → 3) and clamps into 1..4294967295.
// Zero, negatives and NaN give 1. 1e12 and infinity give the largest 32-bit unsigned value, and
// 4294967295.4 rounds down to it.
TEST(Points, StateNumbers) {
  const std::pair<double, double> cases[] = {
      {2.0, 2.0},           {2.4, 2.0},
      {2.5, 3.0},           {2.6, 3.0},
      {1.0, 1.0},           {0.6, 1.0},
      {0.0, 1.0},           {-3.0, 1.0},
      {std::nan(""), 1.0},  {4294967295.4, 4294967295.0},
      {1e12, 4294967295.0}, {std::numeric_limits<double>::infinity(), 4294967295.0},
  };
  for (const auto& [value, state] : cases) EXPECT_EQ(state_number(value), state) << value;
  // A multi-state point starts at the state number of its base: 2.7 rounds to 3.
  auto d = def("m", "multiStateValue");
  d.base = 2.7;
  EXPECT_EQ(make_point(d).value, 3.0);
}

// The largest state a multi-state point takes: its max rounded, or without one the most its
// generated values reach; at least 1 and at least its start state.
TEST(Points, NumberOfStates) {
  // Worked rows: a max of 3.6 rounds to 4 and 3.4 to 3. A max of 0.2 still gives 1, and base 5
  // beats a max of 3. With no max, 2 + 1 + 0.8/2 = 3.4 gives 3, so noise counts at half its size.
  // Variance -1 and noise -1 count by their size: 2 + 1 + 0.5 = 3.5 gives 4. A min of 6 lifts the
  // reach to 6, and 1e12 clamps to 4294967295.
  const struct {
    double base, variance, noise;
    std::optional<double> min, max;
    std::uint32_t states;
  } cases[] = {
      {2, 0, 0, {}, 4, 4},    {2, 0, 0, {}, 3.6, 4}, {2, 0, 0, {}, 3.4, 3},  {1, 0, 0, {}, 0.2, 1},
      {5, 0, 0, {}, 3, 5},    {0, 0, 0, {}, {}, 1},  {2.6, 0, 0, {}, {}, 3}, {2, 1, 0.8, {}, {}, 3},
      {2, -1, -1, {}, {}, 4}, {2, 0, 0, 6, {}, 6},   {2, 5, 0, 1, 3, 3},     {2, 0, 0, {}, 1e12, 4294967295},
  };
  for (const auto& c : cases) {
    auto d = def("m", "multiStateValue");
    d.base = c.base;
    d.variance = c.variance;
    d.noise = c.noise;
    d.min = c.min;
    d.max = c.max;
    EXPECT_EQ(make_point(d).number_of_states, c.states) << c.base << " " << c.variance << " " << c.noise;
  }
  // A point that is not multi-state reports 0 states.
  EXPECT_EQ(make_point(def("a", "analogValue")).number_of_states, 0u);
}

// What cannot be one device is refused whole, with a text that names the points.
TEST(Points, PointsThatCannotBeOneDevice) {
  // is_bool follows a "binary" prefix of the type text, so the is_bool check passes and each row
  // fails only for the reason its name gives.
  const auto point = [](std::string key, std::string label, std::string type, std::uint32_t instance) {
    auto d = def(std::move(key), std::move(type));
    d.label = std::move(label);
    d.object_instance = instance;
    d.is_bool = d.object_type.starts_with("binary");
    return d;
  };
  const auto sat = point("sat", "SupplyTemp", "analogInput", 1);
  const auto fan = point("fan", "Supply Fan", "binaryValue", 1);
  const struct {
    std::string name;
    std::vector<SimPointDef> defs;
    std::optional<std::string> why;
  } cases[] = {
      {"none", {}, {}},
      {"one object of each type and instance", {sat, fan, point("rat", "ReturnTemp", "analogInput", 2)}, {}},
      {"names that differ in case only", {sat, point("sat2", "supplytemp", "analogInput", 2)}, {}},
      {"the same object",
       {sat, fan, point("rat", "ReturnTemp", "analogInput", 1)},
       "Points sat and rat are both analogInput 1"},
      {"the same object by another type name",
       {point("a", "A", "av", 4), point("b", "B", "analogValue", 4)},
       "Points a and b are both analogValue 4"},
      {"two types that name none",
       {point("a", "A", "bogus", 4), point("b", "B", "analogValue", 4)},
       "Points a and b are both analogValue 4"},
      {"the same key",
       {sat, fan, point("sat", "ReturnTemp", "analogInput", 2)},
       "Points 1 and 3 both have the key sat"},
      {"the same label",
       {sat, fan, point("rat", "SupplyTemp", "analogInput", 2)},
       "Points sat and rat are both labelled SupplyTemp, and object names are unique in a device"},
      {"an empty label",
       {sat, point("rat", "", "analogInput", 2)},
       "Point rat has an empty label, and every object needs a name"},
      {"the Device object's name",
       {sat, point("dev", "SimDevice-100", "analogInput", 2)},
       "Point dev is labelled SimDevice-100, the Device object's name"},
      {"another device's name", {sat, point("dev", "SimDevice-101", "analogInput", 2)}, {}},
      {"a second Device object",
       {sat, point("dev", "Controller", "device", 101)},
       "Point dev: device is not an object type a point can have (Analog, Binary or Multi-state Input, Output or "
       "Value)"},
      {"a point it cannot serve comes first",
       {sat, sat, point("big", "Big", "analogInput", 4194304)},
       "Point big: object instance 4194304 is above 4194303, the largest BACnet object instance"},
  };
  // With device id 100 the Device object is named "SimDevice-100", so only that label clashes and
  // "SimDevice-101" passes. A point refused on its own is reported before any clash, even when
  // duplicates come earlier. A key clash is reported by 1-based position and other clashes by key.
  // Objects are compared by resolved type, so "av", "bogus" and "analogValue" at one instance
  // collide. Labels that differ only in case do not clash.
  for (const auto& c : cases) EXPECT_EQ(refuse_points(c.defs, 100), c.why) << c.name;
}

TEST(Points, FirstPointWithTheKeyWins) {
  // find_point returns a pointer into the vector at the first exact, case-sensitive key match, or
  // nullptr. Duplicate keys are not rejected here.
  std::vector<SimObj> points{make_point(def("a")), make_point(def("b")), make_point(def("a"))};
  EXPECT_EQ(find_point(points, "a"), &points[0]);
  EXPECT_EQ(find_point(points, "b"), &points[1]);
  EXPECT_EQ(find_point(points, "A"), nullptr);
  EXPECT_EQ(find_point(points, ""), nullptr);
}

// tick_seed depends only on the time. A negative time seeds as 0. A time too large for 64 bits
// saturates to the largest uint64 before the multiply and xor, which the 1e30 row spells out.
TEST(Generator, SeedAndNoiseAtFixedTimes) {
  EXPECT_EQ(tick_seed(0.0), 0xCBF29CE484222325ULL);
  EXPECT_EQ(tick_seed(1000.0), 0xC341E07DBED6912DULL);
  EXPECT_EQ(tick_seed(-5.0), tick_seed(0.0));
  EXPECT_EQ(tick_seed(1e30),
            (std::numeric_limits<std::uint64_t>::max() * 0x9E3779B97F4A7C15ULL) ^ 0xCBF29CE484222325ULL);
  // noise_fraction mixes the tick seed with the key, so points differ at the same tick while a
  // given key and tick always give the same number. The empty key is accepted.
  EXPECT_DOUBLE_EQ(noise_fraction(tick_seed(1000.0), "sat"), -0.441);
  EXPECT_DOUBLE_EQ(noise_fraction(tick_seed(1000.0), ""), 0.393);
  EXPECT_DOUBLE_EQ(noise_fraction(tick_seed(1001.0), "sat"), -0.048);
}

// Each value is base + variance·sin(2π·t/period) + noise_fraction·noise, which the 5000 and 7500
// rows write out. For dp at 1000 ms, 50 + 10·sin(2π/10) ≈ 55.9 clamps to max 55. At 7500 ms the
// sine is -1, so about 40 clamps to min 45.
TEST(Generator, ValuesAtFixedTimes) {
  auto sat = def("sat");
  sat.base = 21.0;
  sat.variance = 3.0;
  sat.noise = 0.4;
  sat.period = 60000;
  auto dp = def("dp");
  dp.base = 50.0;
  dp.variance = 10.0;
  dp.noise = 2.0;
  dp.period = 10000;
  dp.min = 45.0;
  dp.max = 55.0;
  auto crossed = dp;  // min above max: always max
  crossed.key = "dp";
  crossed.min = 60.0;
  crossed.max = 40.0;
  // A period of 0 is stored as 1 ms, so at whole milliseconds the sine is about 0 and the value
  // stays near base 5. Rounding leaves 6.4e-12 at 1000 ms, hence EXPECT_NEAR below.
  auto fast = def("x");  // period 0 works as 1 ms: the sine is practically 0 at whole milliseconds
  fast.base = 5.0;
  fast.variance = 10.0;
  auto fan = def("fan", "bv");
  fan.is_bool = true;
  fan.base = 0.7;
  fan.variance = 5.0;
  fan.noise = 5.0;
  // Points keep the order of their definitions, so indices 0..4 below are sat, dp, crossed, fast
  // and fan.
  std::vector<SimObj> points = make_points(std::vector{sat, dp, crossed, fast, fan});

  const struct {
    std::chrono::milliseconds t;
    double sat, dp, crossed, fast;
  } cases[] = {
      {1000ms, 21.13718538980296, 55.0, 40.0, 4.999999999993571},
      {1001ms, 21.294697826350998, 55.0, 40.0, 5.0},
      {5000ms,
       21.0 + 3.0 * std::sin((5000.0 / 60000.0) * 6.283185307179586) + noise_fraction(tick_seed(5000), "sat") * 0.4,
       50.602, 40.0, 5.0},
      {7500ms,
       21.0 + 3.0 * std::sin((7500.0 / 60000.0) * 6.283185307179586) + noise_fraction(tick_seed(7500), "sat") * 0.4,
       45.0, 40.0, 5.0},
      {61234ms, 21.438194483913485, 55.0, 40.0, 5.0},
  };
  for (const auto& c : cases) {
    // Every expected value follows from t alone, even though the same points are regenerated case
    // after case.
    generate(points, c.t);
    EXPECT_EQ(points[0].value, c.sat) << c.t.count();
    EXPECT_EQ(points[1].value, c.dp) << c.t.count();
    EXPECT_EQ(points[2].value, c.crossed) << c.t.count();
    EXPECT_NEAR(points[3].value, c.fast, 1e-9) << c.t.count();
    // Variance and noise of 5 do not move a binary point.
    EXPECT_EQ(points[4].value, 0.7) << c.t.count();  // a binary point keeps its base
  }
}

// A multi-state point's generated value is the plain analog formula passed through state_number.
// The loop samples one full 7000 ms period every 250 ms.
TEST(Generator, MultiStateValuesAreStateNumbers) {
  auto d = def("m", "multiStateInput");
  d.base = 2.0;
  d.variance = 3.0;
  d.noise = 0.7;
  d.period = 7000;
  std::vector<SimObj> points{make_point(d)};
  bool below_one = false;
  for (std::int64_t t = 0; t < 7000; t += 250) {
    const double plain = 2.0 + std::sin((static_cast<double>(t) / 7000.0) * 6.283185307179586) * 3.0 +
                         noise_fraction(tick_seed(static_cast<double>(t)), "m") * 0.7;
    // Records that the sampling reached the case where clamping to 1 matters.
    below_one = below_one || plain < 0.5;
    generate(points, std::chrono::milliseconds(t));
    EXPECT_EQ(points[0].value, state_number(plain)) << t;
  }
  EXPECT_TRUE(below_one);  // the wave reaches below 1, which reads as state 1
}

// A manual point is skipped by generate, so even a value above max stays as written.
TEST(Generator, ManualPointsKeepTheirValue) {
  auto d = def("sp");
  d.base = 20.0;
  d.variance = 5.0;
  d.period = 4000;
  d.max = 21.0;
  std::vector<SimObj> points{make_point(d)};
  points[0].value = 99.0;  // above max: a written value is not brought back within bounds
  points[0].manual = true;
  generate(points, 1000ms);
  EXPECT_EQ(points[0].value, 99.0);
}

// At a quarter period the sine is 1, so -inf + inf gives NaN. Without bounds NaN stays, while a
// min or a max replaces it by that bound.
TEST(Generator, NotANumberIsBroughtToTheBounds) {
  auto d = def("n");  // -inf + 1 x inf at a quarter period: not a number
  d.base = -std::numeric_limits<double>::infinity();
  d.variance = std::numeric_limits<double>::infinity();
  d.period = 4000;
  auto low = d;
  low.min = 1.0;
  auto high = d;
  high.max = 2.0;
  std::vector<SimObj> points = make_points(std::vector{d, low, high});
  generate(points, 1000ms);
  EXPECT_TRUE(std::isnan(points[0].value));
  EXPECT_EQ(points[1].value, 1.0);
  EXPECT_EQ(points[2].value, 2.0);
}

// Numbers get exactly `decimals` fraction digits of the exact binary value, with ties to even:
// 0.125 → "0.12", 2.5 → "2", -2.5 → "-2". A space and the unit follow whenever a unit is set, even
// an empty one. A binary point reads "Active" from 0.5 up and otherwise "Inactive", NaN included,
// ignoring decimals and unit.
TEST(Display, Texts) {
  const struct {
    double value;
    std::uint32_t decimals;
    std::optional<std::string> unit;
    bool is_bool;
    std::string text;
  } cases[] = {
      {245.4, 0, {}, false, "245"},
      {4.2, 2, {}, false, "4.20"},
      {21.55, 1, "°C", false, "21.6 °C"},  // 21.550000000000000710...
      {0.125, 2, {}, false, "0.12"},       // ties to even
      {0.375, 2, {}, false, "0.38"},
      {2.5, 0, "%", false, "2 %"},
      {3.5, 0, {}, false, "4"},
      {-2.5, 0, {}, false, "-2"},
      {1.005, 2, {}, false, "1.00"},  // 1.00499999999999989...
      {0.1, 20, {}, false, "0.10000000000000000555"},
      {1e20, 0, {}, false, "100000000000000000000"},
      {3.0, 0, "", false, "3 "},
      {std::nan(""), 1, "Pa", false, "NaN Pa"},
      {-std::numeric_limits<double>::infinity(), 1, {}, false, "-inf"},
      {0.7, 0, {}, true, "Active"},
      {0.5, 0, "%", true, "Active"},
      {0.49, 3, {}, true, "Inactive"},
      {std::nan(""), 0, {}, true, "Inactive"},
  };
  for (const auto& c : cases) {
    SimObj p;
    p.value = c.value;
    p.decimals = c.decimals;
    p.unit = c.unit;
    p.is_bool = c.is_bool;
    EXPECT_EQ(display_value(p), c.text) << c.value << " with " << c.decimals;
  }
  // 65535 decimals give "1." and 65535 digits, 65537 characters in all.
  SimObj wide;
  wide.value = 1.0;
  wide.decimals = 65535;
  const auto text = display_value(wide);
  EXPECT_EQ(text.size(), 2u + 65535u);
  EXPECT_EQ(text.substr(0, 4), "1.00");
}

}  // namespace
}  // namespace pq_bacnet::device
