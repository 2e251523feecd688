// Diagnostic records with a level. Nothing receives them until a sink is installed.
#pragma once

#include <functional>
#include <string_view>

namespace pq_bacnet::log {

enum class Level { Debug, Info, Warn, Error };

using Sink = std::function<void(Level, std::string_view)>;

// Replaces the sink; an empty one drops every record (the default).
void set_sink(Sink sink);
void write(Level level, std::string_view message);

}  // namespace pq_bacnet::log
