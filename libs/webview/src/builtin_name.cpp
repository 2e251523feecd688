/*
 * Splits built-in command names into component and command, and builds the Started, Progress and
 * Finished messages a download sends on its channel.
 */
#include "wv/builtin.hpp"

#include "wv/channel_messages.hpp"

namespace wv {

bool is_builtin(std::string_view name) { return name.starts_with(kBuiltinPrefix); }

std::optional<BuiltinName> parse_builtin(std::string_view name) {
  if (!is_builtin(name)) return std::nullopt;
  name.remove_prefix(kBuiltinPrefix.size());
  const auto bar = name.find('|');
  // For "plugin:window|close" the rest is "window|close" and bar is 6, giving "window" and
  // "close". "plugin:|close" (bar 0) and "plugin:window|" (bar + 1 equals the size) give nothing.
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  const auto command = name.substr(bar + 1);
  if (command.find('|') != std::string_view::npos) return std::nullopt;
  return BuiltinName{std::string(name.substr(0, bar)), std::string(command)};
}

Value download_started(std::optional<std::uint64_t> content_length) {
  Value data = Value::object();
  // The key is always present: it holds null when the length is unknown.
  data["contentLength"] = content_length ? Value(*content_length) : Value();
  return {{"event", "Started"}, {"data", std::move(data)}};
}

Value download_progress(std::uint64_t chunk_length) {
  return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
}

Value download_finished() { return {{"event", "Finished"}, {"data", Value::object()}}; }

}  // namespace wv
