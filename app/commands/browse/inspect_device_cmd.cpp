/*
 * Reads the connected device's description. The target is copied without holding the lock, turned
 * into an endpoint and inspected by its device instance. The result is converted to JSON for the
 * answer.
 */
#include <pq_bacnet/discovery.hpp>

#include "commands/browse/connection_target.hpp"
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<wv::Answer> inspect_device_cmd(CommandContext ctx) {
  auto target = co_await browse::copy_target(*ctx.state);
  if (!target) co_return tv::unexpected(std::string("Not connected"));
  auto endpoint = browse::target_endpoint(*target);
  // Failing to get an endpoint answers that error's display text, which the InvalidAddress test
  // expects to be the invalid-address config error.
  if (!endpoint) co_return tv::unexpected(endpoint.error().display());
  auto inspection = co_await pq_bacnet::discovery::inspect_device(*ctx.runtime, *endpoint, target->device_id);
  if (!inspection) co_return tv::unexpected(inspection.error().display());
  co_return nlohmann::json(pq_bacnet::types::to_json(*inspection));
}

}  // namespace telvane

TELVANE_COMMAND(inspect_device_cmd, telvane::inspect_device_cmd);
