/*
 * Connects a BACnet client and stores it, then its target, in the app state.
 */
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> connect(CommandContext ctx, pq_bacnet::types::BacnetConfig config) {
  ConnectionTarget target{config.ip, config.port, config.device_id};
  auto connecting = pq_bacnet::client::BacnetClient::connect(*ctx.runtime, std::move(config));
  auto client = co_await std::move(connecting);
  // A failure returns before either lock is taken, keeping any previous connection.
  if (!client) co_return tv::unexpected(client.error().display());
  {
    auto holder = co_await ctx.state->client->lock();
    target.endpoint = client->target();
    // Kept in the target so disconnect can retire this client without waiting for the client lock.
    target.client_token = client->retire_token();
    *holder = std::move(*client);
  }
  {
    auto holder = co_await ctx.state->connection_config->lock();
    *holder = std::move(target);
  }
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(connect, telvane::connect);
