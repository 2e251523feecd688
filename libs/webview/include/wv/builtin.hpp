// Names of the framework's built-in commands: "plugin:COMPONENT|COMMAND".
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace wv {

inline constexpr std::string_view kBuiltinPrefix = "plugin:";

struct BuiltinName {
  std::string component;                                                // "window"
  std::string command;                                                  // "close"
  std::string permission() const { return component + "|" + command; }  // "window|close"
};

// True for every name in the built-in namespace, well-formed or not.
bool is_builtin(std::string_view name);

// Splits "plugin:COMPONENT|COMMAND"; nothing when the name is not of that form
// (missing prefix, no "|", an empty part, or a second "|").
std::optional<BuiltinName> parse_builtin(std::string_view name);

}  // namespace wv
