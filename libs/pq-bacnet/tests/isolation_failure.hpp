// Why this process could not move into a network namespace of its own, if it could not (set by
// netns_main.cpp before any test runs); the namespace tests skip with it.
#pragma once

#include <optional>
#include <string>

namespace pq_bacnet::testing {

extern std::optional<std::string> g_isolation_failure;

}  // namespace pq_bacnet::testing
