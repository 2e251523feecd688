// Test bodies that answer with the arguments they were given, as JSON.
#pragma once

#include <nlohmann/json.hpp>

#include "dispatcher.hpp"

namespace telvane::testing {

nlohmann::json arg_json(const ArgValue& v);

// Registers an echo body for every command of the table.
void add_echo_bodies(BodyRegistry& registry);

}  // namespace telvane::testing
