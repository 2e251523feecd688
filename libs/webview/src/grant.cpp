/*
 * A built-in call passes only from one of the program's own pages, with both its permission and
 * its window label listed in the grant.
 */
#include "wv/grant.hpp"

#include <algorithm>

#include "wv/builtin.hpp"

namespace wv {

bool grant_allows(const Grant& grant, std::string_view command, std::string_view label, bool own_page) {
  if (!own_page) return false;
  // Both forms compare alike: "plugin:window|close" is checked as "window|close".
  if (command.starts_with(kBuiltinPrefix)) command.remove_prefix(kBuiltinPrefix.size());
  const auto listed = [](const std::vector<std::string>& list, std::string_view item) {
    return std::ranges::find(list, item) != list.end();
  };
  return listed(grant.commands, command) && listed(grant.windows, label);
}

}  // namespace wv
