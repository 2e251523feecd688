/*
 * Lists the connected device's objects. The target is copied out of connection_config first, then
 * discovery runs without the lock. Either step's error becomes the answer's text.
 */
#include <pq_bacnet/discovery.hpp>

#include "commands/browse/connection_target.hpp"
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> browse_objects(CommandContext ctx) {
  auto device = co_await browse::connected_device(*ctx.state);
  // The address error is already text, so it is moved into the answer as is.
  if (!device) co_return tv::unexpected(std::move(device.error()));
  auto result = co_await pq_bacnet::discovery::browse_objects(*ctx.runtime, device->endpoint, device->device_id);
  // A discovery error answers with its display text.
  if (!result) co_return tv::unexpected(result.error().display());
  co_return reply::of(*result);
}

}  // namespace telvane

TELVANE_COMMAND(browse_objects, telvane::browse_objects);
