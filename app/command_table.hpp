// The commands the page may call, with their arguments in reading order, as data. The rows and
// the argument types are generated from the contract, app/contract/*.tsv (its README).
#pragma once

#include <cstddef>
#include <span>
#include <string_view>
#include <type_traits>

#include "command_arg_types.hpp"  // ArgType and ArgTypes, generated from contract/types.tsv

namespace telvane {

template <class... T>
struct TypeList {
  static constexpr std::size_t size = sizeof...(T);
};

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
