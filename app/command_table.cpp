#include "command_table.hpp"

#include <array>

namespace telvane {

namespace {

using enum ArgType;

constexpr std::array<ArgSpec, 0> kNone{};
constexpr std::array<ArgSpec, 1> kConnect{{{"config", BacnetConfig}}};
constexpr std::array<ArgSpec, 1> kReadTags{{{"tags", BacnetObjectList}}};
constexpr std::array<ArgSpec, 2> kWriteTag{{{"tag", BacnetObject}, {"value", BacnetValue}}};
constexpr std::array<ArgSpec, 3> kRegisterBbmd{{{"bbmdIp", Text}, {"bbmdPort", U16}, {"ttl", U16}}};
constexpr std::array<ArgSpec, 1> kDiscover{{{"timeoutSecs", U64}}};
constexpr std::array<ArgSpec, 2> kObject{{{"objectType", Text}, {"objectInstance", U32}}};
constexpr std::array<ArgSpec, 4> kSubscribeCov{
    {{"objectType", Text}, {"objectInstance", U32}, {"lifetime", U32}, {"confirmed", Bool}}};
constexpr std::array<ArgSpec, 4> kAcknowledgeAlarm{
    {{"objectType", Text}, {"objectInstance", U32}, {"eventState", U32}, {"ackText", Text}}};
constexpr std::array<ArgSpec, 3> kReadTrendLog{
    {{"objectInstance", U32}, {"startIndex", U32}, {"count", I32}}};
constexpr std::array<ArgSpec, 1> kInstance{{{"objectInstance", U32}}};
constexpr std::array<ArgSpec, 3> kSimStart{{{"points", SimPointDefList}, {"deviceId", U32}, {"port", U16}}};
constexpr std::array<ArgSpec, 2> kSimSetValue{{{"key", Text}, {"value", F64}}};
constexpr std::array<ArgSpec, 2> kSimSetBool{{{"key", Text}, {"active", Bool}}};

constexpr std::array<CommandSpec, 26> kCommands{{
    {"connect", kConnect},
    {"disconnect", kNone},
    {"read_tags", kReadTags},
    {"write_tag", kWriteTag},
    {"register_bbmd", kRegisterBbmd},
    {"discover", kDiscover},
    {"browse_objects", kNone},
    {"read_object_properties", kObject},
    {"inspect_device_cmd", kNone},
    {"subscribe_cov_cmd", kSubscribeCov},
    {"unsubscribe_cov_cmd", kObject},
    {"get_cov_subscriptions", kNone},
    {"start_cov_listener", kNone},
    {"stop_cov_listener", kNone},
    {"get_alarm_summary", kNone},
    {"get_event_information", kNone},  // the page's objectType/objectInstance are ignored
    {"acknowledge_alarm_cmd", kAcknowledgeAlarm},
    {"read_trend_log", kReadTrendLog},
    {"read_trend_log_count", kInstance},
    {"read_schedule", kInstance},
    {"sim_start", kSimStart},
    {"sim_stop", kNone},
    {"sim_set_value", kSimSetValue},
    {"sim_set_bool", kSimSetBool},
    {"sim_status", kNone},
    {"open_device_panel", kNone},
}};

}  // namespace

std::span<const CommandSpec> command_table() { return kCommands; }

const CommandSpec* find_command(std::string_view name) {
  for (const auto& c : kCommands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

}  // namespace telvane
