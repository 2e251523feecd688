/*
 * Registers, for every command in command_table(), a coroutine body that answers with a JSON array
 * of the arguments it was handed, so tests can see exactly what the dispatcher parsed for each
 * row. arg_json visits the argument variant: the config, object, object list, value and point list
 * alternatives are built by hand, and every other alternative goes through nlohmann's own
 * conversion.
 */
#include "echo_bodies.hpp"

namespace telvane::testing {

namespace {

using Json = nlohmann::json;
namespace types = pq_bacnet::types;
namespace device = pq_bacnet::device;

Json object_json(const types::BacnetObject& o) {
  return {{"name", o.name},
          {"object_type", o.object_type},
          {"object_instance", o.object_instance},
          {"property", o.property}};
}

Json point_json(const device::SimPointDef& p) {
  // An empty optional becomes JSON null and a filled one becomes its value, so min, max and unit
  // are always present as keys.
  auto opt = [](const auto& o) { return o ? Json(*o) : Json(nullptr); };
  return {{"key", p.key},
          {"label", p.label},
          {"object_type", p.object_type},
          {"object_instance", p.object_instance},
          {"base", p.base},
          {"variance", p.variance},
          {"noise", p.noise},
          {"period", p.period},
          {"min", opt(p.min)},
          {"max", opt(p.max)},
          {"decimals", p.decimals},
          {"unit", opt(p.unit)},
          {"is_bool", p.is_bool},
          {"writable", p.writable}};
}

// The context is ignored; the array holds one element per argument, in call order, so a command
// with no arguments answers [].
asio::awaitable<Reply> echo(CommandContext, std::vector<ArgValue> args) {
  Json out = Json::array();
  for (const auto& a : args) out.push_back(arg_json(a));
  co_return ReplyValue(std::move(out));
}

}  // namespace

Json arg_json(const ArgValue& v) {
  return std::visit(
      [](const auto& x) -> Json {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<T, types::BacnetConfig>) {
          return {{"id", x.id},
                  {"ip", x.ip},
                  {"port", x.port},
                  {"device_id", x.device_id},
                  {"poll_interval_ms", x.poll_interval_ms}};
        } else if constexpr (std::is_same_v<T, types::BacnetObject>) {
          return object_json(x);
        } else if constexpr (std::is_same_v<T, std::vector<types::BacnetObject>>) {
          Json a = Json::array();
          for (const auto& o : x) a.push_back(object_json(o));
          return a;
        } else if constexpr (std::is_same_v<T, types::BacnetValue>) {
          // BacnetValue keeps its own JSON form through types::to_json rather than a field list
          // here.
          return types::to_json(x);
        } else if constexpr (std::is_same_v<T, std::vector<device::SimPointDef>>) {
          Json a = Json::array();
          for (const auto& p : x) a.push_back(point_json(p));
          return a;
        } else {
          // Any remaining alternative (strings, numbers and the like) must be convertible by
          // nlohmann::json, or this branch fails to compile.
          return Json(x);
        }
      },
      v);
}

void add_echo_bodies(BodyRegistry& registry) {
  for (const auto& c : command_table()) {
    std::vector<ArgType> types;
    // The row's argument types are copied in order, so the erased echo body is registered against
    // exactly the types the table declares for that command.
    for (const auto& a : c.args) types.push_back(a.type);
    (void)registry.add_erased(c.name, types, echo);
  }
}

}  // namespace telvane::testing
