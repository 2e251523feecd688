// Access rules for the framework's built-in commands ("plugin:COMPONENT|COMMAND").
// The program's own commands are not subject to them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace wv {

struct Grant {
  std::vector<std::string> windows;   // labels the grant applies to
  std::vector<std::string> commands;  // resolved single permissions, e.g. "window|close"
};

// True when `command` ("plugin:window|close" or "window|close") may run for a call from
// the window `label` whose page is the program's own.
bool grant_allows(const Grant& grant, std::string_view command, std::string_view label, bool own_page);

}  // namespace wv
