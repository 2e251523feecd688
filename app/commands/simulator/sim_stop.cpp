/*
 * Stops and drops any held device, then closes the control panel if it is open. With no device the
 * panel is still closed, and the answer is null.
 */
#include <utility>

#include <wv/host.hpp>

#include "commands/command_api.hpp"
#include "commands/simulator/device_panel.hpp"

namespace telvane {

asio::awaitable<Reply> sim_stop(CommandContext ctx) {
  {
    auto held = co_await ctx.state->sim_device->lock();
    if (auto old = std::exchange(*held, std::nullopt)) old->stop();
  }
  if (ctx.host && ctx.host->has_window(simulator::kDevicePanelLabel))
    ctx.host->close_window(simulator::kDevicePanelLabel);
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(sim_stop, telvane::sim_stop);
