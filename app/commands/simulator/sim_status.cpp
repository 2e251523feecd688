#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<wv::Answer> sim_status(CommandContext ctx) {
  auto held = co_await ctx.state->sim_device->lock();
  co_return nlohmann::json(*held && (*held)->is_running());
}

}  // namespace telvane

TELVANE_COMMAND(sim_status, telvane::sim_status);
