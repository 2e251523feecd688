/*
 * Broadcasts for devices for timeout_secs seconds and answers the list found; it reads nothing
 * from AppState, so it needs no connection.
 */
#include <pq_bacnet/discovery.hpp>

#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> discover(CommandContext ctx, std::uint64_t timeout_secs) {
  auto devices = co_await pq_bacnet::discovery::discover_devices(*ctx.runtime, timeout_secs);
  if (!devices) co_return tv::unexpected(devices.error().display());
  co_return reply::of(*devices);
}

}  // namespace telvane

TELVANE_COMMAND(discover, telvane::discover);
