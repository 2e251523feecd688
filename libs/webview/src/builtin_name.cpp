#include "wv/builtin.hpp"

#include "wv/channel_messages.hpp"

namespace wv {

bool is_builtin(std::string_view name) { return name.starts_with(kBuiltinPrefix); }

std::optional<BuiltinName> parse_builtin(std::string_view name) {
  if (!is_builtin(name)) return std::nullopt;
  name.remove_prefix(kBuiltinPrefix.size());
  const auto bar = name.find('|');
  if (bar == std::string_view::npos || bar == 0 || bar + 1 == name.size()) return std::nullopt;
  const auto command = name.substr(bar + 1);
  if (command.find('|') != std::string_view::npos) return std::nullopt;
  return BuiltinName{std::string(name.substr(0, bar)), std::string(command)};
}

nlohmann::json download_started(std::optional<std::uint64_t> content_length) {
  nlohmann::json data = nlohmann::json::object();
  data["contentLength"] = content_length ? nlohmann::json(*content_length) : nlohmann::json();
  return {{"event", "Started"}, {"data", std::move(data)}};
}

nlohmann::json download_progress(std::uint64_t chunk_length) {
  return {{"event", "Progress"}, {"data", {{"chunkLength", chunk_length}}}};
}

nlohmann::json download_finished() {
  return {{"event", "Finished"}, {"data", nlohmann::json::object()}};
}

}  // namespace wv
