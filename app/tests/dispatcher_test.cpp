/*
 * Drives telvane::Dispatcher with JSON arguments against echo bodies and checks what the page
 * would read. call wraps one dispatch: it hands the dispatcher a CommandCall whose Responder
 * fulfils a promise, then waits a bounded time for the answer. The table of cases pins the exact
 * error texts of argument decoding, its order and its defaults. Other tests check exact name
 * matching, that dispatching returns before a body finishes, how BodyRegistry refuses bodies that
 * do not fit the command table, and the table's size.
 */
#include <gtest/gtest.h>

#include <future>
#include <optional>
#include <set>

#include <rt/rt.hpp>

#include "dispatcher.hpp"
#include "echo_bodies.hpp"

using Json = nlohmann::json;
using namespace std::chrono_literals;

namespace {

// handled is the dispatcher's own return, and false means the name was declined. answer stays
// empty when the call was declined or no answer came within ten seconds.
struct Outcome {
  bool handled = false;
  std::optional<wv::Answer> answer;
};

// An answer as the page reads it: from the text that every transport writes.
Json json_of(const wv::AnswerValue& answer) { return Json::parse(wv::to_json_text(answer)); }

// The promise sits behind a shared_ptr captured by the Responder, so it outlives this function
// when an answer arrives only after the wait has timed out.
Outcome call(const telvane::Dispatcher& d, const std::string& name, Json args) {
  auto p = std::make_shared<std::promise<wv::Answer>>();
  auto f = p->get_future();
  Outcome out;
  out.handled = d(wv::CommandCall{name, std::move(args), "main", nullptr,
                                  wv::Responder([p](wv::Answer a) { p->set_value(std::move(a)); })});
  // A declined call is not waited for; a timed-out wait leaves answer empty, which the tests turn
  // into a failed assertion instead of a hang.
  if (out.handled && f.wait_for(10s) == std::future_status::ready) out.answer = f.get();
  return out;
}

class DispatcherTest : public ::testing::Test {
 protected:
  // The echo bodies are added in the constructor's body, after all three members, dispatcher_
  // included, are constructed; runtime_ and bodies_ are declared first so they exist when
  // dispatcher_ is built from them.
  DispatcherTest() { telvane::testing::add_echo_bodies(bodies_); }
  rt::Runtime runtime_{2, 1};
  telvane::BodyRegistry bodies_;
  telvane::Dispatcher dispatcher_{runtime_, std::make_shared<telvane::AppState>(), bodies_};
};

struct Case {
  const char* name;
  const char* args;
  const char* expect;  // the answer's JSON, or "!" followed by the error text
};

// A sim point with only key, label, object type and instance, so every other field takes its
// default.
const Json kPoint = {{"key", "t"}, {"label", "Temp"}, {"object_type", "analogInput"}, {"object_instance", 1}};

// The echo bodies answer with their decoded arguments as a JSON array in parameter order, as the
// expected values show. A success case therefore checks the decoded values, and an error case
// checks the exact decoding text.
const Case kCases[] = {
    // integers: never rounded or clamped; strings, negatives, fractions refused
    {"read_object_properties", R"({"objectType":"analogInput","objectInstance":4294967295})",
     R"(["analogInput",4294967295])"},
    {"read_object_properties", R"({"objectType":"analogInput","objectInstance":"5"})",
     "!invalid args `objectInstance` for command `read_object_properties`: invalid type: string \"5\", expected u32"},
    {"read_object_properties", R"({"objectType":"analogInput","objectInstance":-1})",
     "!invalid args `objectInstance` for command `read_object_properties`: invalid value: integer `-1`, expected u32"},
    {"read_object_properties", R"({"objectType":"analogInput","objectInstance":4294967296})",
     "!invalid args `objectInstance` for command `read_object_properties`: invalid value: integer `4294967296`, "
     "expected u32"},
    {"read_object_properties", R"({"objectType":"analogInput","objectInstance":5.0})",
     "!invalid args `objectInstance` for command `read_object_properties`: invalid type: floating point `5.0`, "
     "expected u32"},
    {"read_trend_log", R"({"objectInstance":3,"startIndex":1,"count":-60})", "[3,1,-60]"},
    {"read_trend_log", R"({"objectInstance":3,"startIndex":1,"count":2147483648})",
     "!invalid args `count` for command `read_trend_log`: invalid value: integer `2147483648`, expected i32"},
    {"discover", R"({"timeoutSecs":18446744073709551615})", "[18446744073709551615]"},
    {"discover", R"({"timeoutSecs":-5})",
     "!invalid args `timeoutSecs` for command `discover`: invalid value: integer `-5`, expected u64"},
    {"register_bbmd", R"({"bbmdIp":"127.0.0.1","bbmdPort":47808,"ttl":65536})",
     "!invalid args `ttl` for command `register_bbmd`: invalid value: integer `65536`, expected u16"},
    {"sim_set_value", R"({"key":"t","value":5})", R"(["t",5.0])"},
    {"sim_set_value", R"({"key":"t","value":"5"})",
     "!invalid args `value` for command `sim_set_value`: invalid type: string \"5\", expected f64"},
    {"subscribe_cov_cmd", R"({"objectType":"ai","objectInstance":1,"lifetime":3600,"confirmed":"true"})",
     "!invalid args `confirmed` for command `subscribe_cov_cmd`: invalid type: string \"true\", expected a boolean"},
    // missing keys, in table order; an empty object fails on the first key
    {"read_object_properties", "{}", "!command read_object_properties missing required key objectType"},
    {"read_object_properties", R"({"objectType":"analogInput"})",
     "!command read_object_properties missing required key objectInstance"},
    {"acknowledge_alarm_cmd", R"({"objectType":"ai","objectInstance":1,"eventState":2})",
     "!command acknowledge_alarm_cmd missing required key ackText"},
    // the first argument that fails ends the call, before a later one is looked at
    {"read_object_properties", R"({"objectType":5})",
     "!invalid args `objectType` for command `read_object_properties`: invalid type: integer `5`, expected a string"},
    {"sim_start", R"({"deviceId":-1})", "!command sim_start missing required key points"},
    // unknown keys ignored; commands without arguments accept any object
    {"read_trend_log_count", R"({"objectInstance":9,"extra":[1,2]})", "[9]"},
    {"disconnect", R"({"anything":true})", "[]"},
    {"get_event_information", R"({"objectType":"analogInput","objectInstance":1})", "[]"},
    // records and lists of records
    {"connect", R"({"config":{"id":"127.0.0.1:5","ip":"127.0.0.1"}})",
     R"([{"id":"127.0.0.1:5","ip":"127.0.0.1","port":47808,"device_id":0,"poll_interval_ms":1000}])"},
    {"connect", R"({"config":{"ip":"127.0.0.1"}})", "!invalid args `config` for command `connect`: missing field `id`"},
    {"connect", R"({"config":{"id":"a","ip":"b","port":70000}})",
     "!invalid args `config` for command `connect`: invalid value: integer `70000`, expected u16"},
    {"read_tags", R"({"tags":[["t1","analogValue",1]]})",
     R"([[{"name":"t1","object_type":"analogValue","object_instance":1,"property":"presentValue"}]])"},
    {"read_tags", R"({"tags":{"name":"t1"}})",
     "!invalid args `tags` for command `read_tags`: invalid type: map, expected a sequence"},
    {"write_tag", R"({"tag":{"name":"n","object_type":"ao","object_instance":2},"value":{"Float64":1,"Real":2}})",
     "!invalid args `value` for command `write_tag`: invalid value: map, expected map with a single key"},
    {"write_tag", R"({"tag":{"name":"n","object_type":"ao","object_instance":2},"value":"Null"})",
     R"([{"name":"n","object_type":"ao","object_instance":2,"property":"presentValue"},"Null"])"},
    {"sim_start", R"({"points":[["a","b","c"]],"deviceId":1,"port":1})",
     "!invalid args `points` for command `sim_start`: invalid length 3, expected struct SimPointDef with 14 elements"},
    {"sim_start", R"({"points":[["a","b","c",1,0,0,0,0,null,null,0,null,false,false,1]],"deviceId":1,"port":1})",
     "!invalid args `points` for command `sim_start`: invalid length 15, expected fewer elements in array"},
    {"sim_start", R"({"points":[{"key":"a","label":"b","object_instance":1}],"deviceId":1,"port":1})",
     "!invalid args `points` for command `sim_start`: missing field `object_type`"},
    {"sim_start", R"({"points":[5],"deviceId":1,"port":1})",
     "!invalid args `points` for command `sim_start`: invalid type: integer `5`, expected struct SimPointDef"},
    {"sim_start",
     R"({"points":[{"key":"a","label":"b","object_type":"av","object_instance":1,"min":"0"}],"deviceId":1,"port":1})",
     "!invalid args `points` for command `sim_start`: invalid type: string \"0\", expected f64"},
};

}  // namespace

// Successes are compared as parsed JSON, so spacing and key order do not matter; errors are
// compared as exact strings after the leading "!" is dropped. Each failed assertion prints the
// other side, the error text or the unexpected value.
TEST_F(DispatcherTest, ReadsArgumentsInTableOrderWithExactTexts) {
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.name) + " " + c.args);
    auto out = call(dispatcher_, c.name, Json::parse(c.args));
    ASSERT_TRUE(out.handled);
    ASSERT_TRUE(out.answer.has_value());
    const std::string expect = c.expect;
    if (expect.starts_with("!")) {
      ASSERT_FALSE(out.answer->has_value()) << wv::to_json_text(out.answer->value());
      EXPECT_EQ(out.answer->error(), expect.substr(1));
    } else {
      ASSERT_TRUE(out.answer->has_value()) << out.answer->error();
      EXPECT_EQ(json_of(out.answer->value()), Json::parse(expect));
    }
  }
}

TEST_F(DispatcherTest, SimPointDefsTakeDefaultsAndNulls) {
  // full adds every optional field, a null min and an unknown key colour, which decoding ignores.
  Json full = kPoint;
  full.update({{"base", 20},
               {"min", nullptr},
               {"max", 30.5},
               {"unit", "°C"},
               {"period", 60000},
               {"decimals", 1},
               {"is_bool", false},
               {"writable", true},
               {"colour", "ignored"}});
  // Three points: kPoint with its defaults, full, and a five-element array read by position.
  auto out = call(dispatcher_, "sim_start",
                  {{"points", Json::array({kPoint, full, Json::array({"k", "L", "bv", 2, 1})})},
                   {"deviceId", 100},
                   {"port", 47808}});
  ASSERT_TRUE(out.answer && out.answer->has_value()) << (out.answer ? out.answer->error() : "");
  const Json answer = json_of(out.answer->value());
  // The echo answer is [points, deviceId, port].
  const Json& points = answer[0];
  // Omitted fields default to 0 for numbers, null for min and unit, and false for writable.
  EXPECT_EQ(points[0]["base"], 0.0);
  EXPECT_EQ(points[0]["period"], 0);
  EXPECT_TRUE(points[0]["min"].is_null());
  EXPECT_TRUE(points[0]["unit"].is_null());
  EXPECT_EQ(points[0]["writable"], false);
  EXPECT_EQ(points[1]["base"], 20.0);
  EXPECT_TRUE(points[1]["min"].is_null());
  EXPECT_EQ(points[1]["max"], 30.5);
  EXPECT_EQ(points[1]["unit"], "°C");
  EXPECT_EQ(points[1]["writable"], true);
  // The array form is read by position: its third element is the object type and its fifth, 1,
  // lands in base, while the fields after it take defaults, as variance 0.0 shows.
  EXPECT_EQ(points[2]["object_type"], "bv");
  EXPECT_EQ(points[2]["base"], 1.0);
  EXPECT_EQ(points[2]["variance"], 0.0);
  EXPECT_EQ(answer[1], 100);
  EXPECT_EQ(answer[2], 47808);
}

// Differing case, a trailing space, a plugin-style name and the empty name are each declined
// rather than answered with an error.
TEST_F(DispatcherTest, NamesMatchExactly) {
  for (const char* name : {"Read_Object_Properties", "READ_TAGS", "connect ", "plugin:window|close", ""}) {
    EXPECT_FALSE(call(dispatcher_, name, Json::object()).handled) << name;
  }
}

// connect is in the command table, yet with an empty registry the dispatcher declines it.
TEST(Dispatcher, CommandWithoutBodyIsNotHandled) {
  rt::Runtime runtime(1, 1);
  telvane::BodyRegistry empty;
  telvane::Dispatcher d(runtime, std::make_shared<telvane::AppState>(), empty);
  EXPECT_FALSE(call(d, "connect", Json::object()).handled);
}

namespace {

// Bodies are registered as plain function pointers, which cannot capture, so the test hands its
// promise to the body through this global, set before the call.
std::promise<void>* g_release = nullptr;

// share() makes the future copyable, so the lambda holding it is copyable as well; the wait inside
// it is bounded to ten seconds and is handed to rt::spawn_blocking.
asio::awaitable<telvane::Reply> waits_for_release(telvane::CommandContext ctx) {
  auto f = g_release->get_future().share();
  auto work = [f] { f.wait_for(10s); };
  co_await rt::spawn_blocking(*ctx.runtime, std::move(work));
  co_return telvane::ReplyValue(Json("released"));
}

}  // namespace

TEST(Dispatcher, ReturnsBeforeTheBodyFinishes) {
  rt::Runtime runtime(1, 2);
  telvane::BodyRegistry bodies;
  ASSERT_TRUE(bodies.add("sim_status", &waits_for_release));
  telvane::Dispatcher d(runtime, std::make_shared<telvane::AppState>(), bodies);
  std::promise<void> release;
  g_release = &release;

  auto answered = std::make_shared<std::promise<wv::Answer>>();
  auto f = answered->get_future();
  EXPECT_TRUE(d(wv::CommandCall{"sim_status", Json::object(), "main", nullptr,
                                wv::Responder([answered](wv::Answer a) { answered->set_value(std::move(a)); })}));
  // No answer within 20 ms, while operator() has already returned true, shows that the dispatcher
  // does not wait for the body.
  EXPECT_EQ(f.wait_for(20ms), std::future_status::timeout);
  release.set_value();
  ASSERT_EQ(f.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(json_of(f.get().value()), "released");
}

namespace {
// Bodies with fixed signatures, for checking that add compares a body's parameters with the table.
asio::awaitable<telvane::Reply> takes_text_and_u32(telvane::CommandContext, std::string, std::uint32_t) {
  co_return telvane::reply::null();
}
asio::awaitable<telvane::Reply> takes_u16(telvane::CommandContext, std::uint16_t) { co_return telvane::reply::null(); }
}  // namespace

// Each refused add returns false and records one error: a second body for a name, a u16 parameter
// where the table has u32, and a name missing from the table.
TEST(BodyRegistry, RefusesBodiesThatDoNotFitTheTable) {
  telvane::BodyRegistry r;
  EXPECT_TRUE(r.add("read_object_properties", &takes_text_and_u32));
  EXPECT_FALSE(r.add("read_object_properties", &takes_text_and_u32));  // second body
  EXPECT_FALSE(r.add("read_trend_log_count", &takes_u16));             // u16 where u32 is wanted
  EXPECT_FALSE(r.add("no_such_command", &takes_u16));
  EXPECT_EQ(r.errors().size(), 3u);
}

// An empty registry fits. Refusals are joined after one prefix, separated by "; ", in the order
// the adds were made.
TEST(BodyRegistry, AllFitGivesEveryRefusalInOneLine) {
  telvane::BodyRegistry r;
  EXPECT_TRUE(r.all_fit().has_value());  // no bodies: nothing was refused
  telvane::testing::add_echo_bodies(r);
  EXPECT_TRUE(r.all_fit().has_value());
  EXPECT_FALSE(r.add("read_trend_log_count", &takes_u16));
  EXPECT_FALSE(r.add("no_such_command", &takes_u16));
  auto fit = r.all_fit();
  ASSERT_FALSE(fit.has_value());
  EXPECT_EQ(fit.error(),
            "command bodies that do not fit the command table: body of read_trend_log_count does not "
            "take the table's arguments; body for unknown command no_such_command");
}

// Every name is 7 to 22 characters long; collecting them in a set means a repeated name would
// bring the count below 26.
TEST(CommandTable, TwentySixDistinctNames) {
  std::set<std::string_view> names;
  for (const auto& c : telvane::command_table()) {
    EXPECT_GE(c.name.size(), 7u);
    EXPECT_LE(c.name.size(), 22u);
    names.insert(c.name);
  }
  EXPECT_EQ(names.size(), 26u);
}
