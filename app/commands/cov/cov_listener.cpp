// Starting and stopping the COV listener. It runs on the pool for blocking work and is never
// joined: stop only clears the flag, and the listener ends at the top of its next pass.
#include <asio/post.hpp>
#include <rt/runtime.hpp>

#include "commands/command_api.hpp"
#include "commands/cov/listener_hooks.hpp"

namespace telvane {

asio::awaitable<Reply> start_cov_listener(CommandContext ctx) {
  const auto& state = *ctx.state;
  if (state.cov_listener_running->exchange(true)) co_return reply::null();  // one runs already
  const auto generation = state.cov_listener_generation->fetch_add(1) + 1;
  {
    auto target = co_await state.connection_config->lock();
    if (!target->has_value()) {
      if (state.cov_listener_generation->load() == generation) state.cov_listener_running->store(false);
      co_return tv::unexpected(std::string("Not connected"));
    }
  }
  auto listening = [hooks = cov::listener_hooks(state, ctx.host, generation)] { pq_bacnet::cov::run_listener(hooks); };
  asio::post(ctx.runtime->blocking_executor(), std::move(listening));
  co_return reply::null();
}

asio::awaitable<Reply> stop_cov_listener(CommandContext ctx) {
  // A new number first: a start that sets the flag again before the running listener looks at it
  // must not let that listener go on beside the new one.
  ctx.state->cov_listener_generation->fetch_add(1);
  ctx.state->cov_listener_running->store(false);
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(start_cov_listener, telvane::start_cov_listener);
TELVANE_COMMAND(stop_cov_listener, telvane::stop_cov_listener);
