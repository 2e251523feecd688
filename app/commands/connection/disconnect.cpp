#include <chrono>

#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> disconnect(CommandContext ctx) {
  ctx.state->cov_listener_generation->fetch_add(1);  // as stop_cov_listener does
  ctx.state->cov_listener_running->store(false);
  pq_bacnet::client::RetireToken client_token;
  {
    auto holder = co_await ctx.state->connection_config->lock();
    if (*holder) client_token = (*holder)->client_token;
    holder->reset();
  }
  {
    auto holder = co_await ctx.state->cov_subscriptions->lock();
    holder->clear();
  }
  // Retired before waiting: even when the lock does not come in time, no request queued behind
  // the running one goes out on this client.
  client_token.retire();
  auto holder = co_await ctx.state->client->lock_for(std::chrono::milliseconds(500));
  if (holder) (*holder)->reset();
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(disconnect, telvane::disconnect);
