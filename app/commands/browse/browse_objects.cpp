#include <pq_bacnet/discovery.hpp>

#include "commands/browse/connection_target.hpp"
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<wv::Answer> browse_objects(CommandContext ctx) {
  auto target = co_await browse::copy_target(*ctx.state);
  if (!target) co_return tv::unexpected(std::string("Not connected"));
  auto endpoint = browse::target_endpoint(*target);
  if (!endpoint) co_return tv::unexpected(endpoint.error().display());
  auto objects = co_await pq_bacnet::discovery::browse_objects(*ctx.runtime, *endpoint, target->device_id);
  if (!objects) co_return tv::unexpected(objects.error().display());
  co_return nlohmann::json(pq_bacnet::types::to_json_array(*objects));
}

}  // namespace telvane

TELVANE_COMMAND(browse_objects, telvane::browse_objects);
