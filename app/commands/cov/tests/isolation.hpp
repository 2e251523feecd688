// Why the test process could not move into a namespace of its own; none when it did.
#pragma once

#include <optional>
#include <string>

namespace telvane::testing {
extern std::optional<std::string> g_isolation_failure;
}
