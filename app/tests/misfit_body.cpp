// The body of the start-up test's build of telvane that does not fit its row: disconnect takes no
// arguments.
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> disconnect_with_a_text(CommandContext, std::string) { co_return reply::null(); }

}  // namespace telvane

TELVANE_COMMAND(disconnect, telvane::disconnect_with_a_text);
