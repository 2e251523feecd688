/*
 * Answers true only when a device is held and reports itself running, read under the sim_device
 * lock.
 */
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> sim_status(CommandContext ctx) {
  auto held = co_await ctx.state->sim_device->lock();
  co_return reply::of(*held && (*held)->is_running());
}

}  // namespace telvane

TELVANE_COMMAND(sim_status, telvane::sim_status);
