// The 26 commands the page may call, with their arguments in reading order, as data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>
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

// One read argument; the alternative's index is its ArgType.
using ArgValue = std::variant<std::string, std::uint16_t, std::uint32_t, std::uint64_t, std::int32_t,
                              double, bool, pq_bacnet::types::BacnetConfig,
                              pq_bacnet::types::BacnetObject, std::vector<pq_bacnet::types::BacnetObject>,
                              pq_bacnet::types::BacnetValue, std::vector<pq_bacnet::device::SimPointDef>>;

template <class T>
constexpr ArgType arg_type_of() {
  static_assert(std::variant_size_v<ArgValue> == 12);
  constexpr auto index = []<std::size_t... I>(std::index_sequence<I...>) {
    std::size_t found = sizeof...(I);
    ((std::is_same_v<T, std::variant_alternative_t<I, ArgValue>> ? (found = I, 0) : 0), ...);
    return found;
  }(std::make_index_sequence<std::variant_size_v<ArgValue>>());
  static_assert(index < std::variant_size_v<ArgValue>, "not an argument type of a command");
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

// In the order of the command reference; names match exactly (case-sensitive).
std::span<const CommandSpec> command_table();
const CommandSpec* find_command(std::string_view name);

}  // namespace telvane
