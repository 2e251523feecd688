// The 26 commands the page may call, with their arguments in reading order, as data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <pq_bacnet/device_types.hpp>
#include <pq_bacnet/types.hpp>

namespace telvane {

enum class ArgType {
  Text,
  U16,
  U32,
  U64,
  I32,
  F64,
  Bool,
  BacnetConfig,
  BacnetObject,
  BacnetObjectList,
  BacnetValue,
  SimPointDefList,
};

template <class... T>
struct TypeList {
  static constexpr std::size_t size = sizeof...(T);
};

// The C++ type of each ArgType, in the enumeration's order (the dispatcher's ArgValue holds one).
using ArgTypes = TypeList<std::string, std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t, double, bool,
                          pq_bacnet::types::BacnetConfig, pq_bacnet::types::BacnetObject,
                          std::vector<pq_bacnet::types::BacnetObject>, pq_bacnet::types::BacnetValue,
                          std::vector<pq_bacnet::device::SimPointDef>>;

template <class T>
constexpr ArgType arg_type_of() {
  constexpr std::size_t index = []<class... L>(TypeList<L...>) {
    constexpr bool same[] = {std::is_same_v<T, L>...};
    for (std::size_t i = 0; i < sizeof...(L); ++i) {
      if (same[i]) return i;
    }
    return sizeof...(L);
  }(ArgTypes{});
  static_assert(index < ArgTypes::size, "not an argument type of a command");
  return static_cast<ArgType>(index);
}

struct ArgSpec {
  std::string_view key;
  ArgType type;
};

struct CommandSpec {
  std::string_view name;
  std::span<const ArgSpec> args;
};

// Grouped by subsystem (connection, browsing, COV, alarms, trend and schedule, simulator); names
// match exactly (case-sensitive).
std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

}  // namespace telvane
