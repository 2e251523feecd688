// sim_set_value and sim_set_bool: queue a command for the held device.
#include "commands/command_api.hpp"

namespace telvane {

namespace {

// Runs `queue` while the sim_device lock is held, so a concurrent sim_stop or sim_start cannot
// swap the device mid-call. With no device held it calls nothing and answers "Simulator not
// running".
template <class Queue>
asio::awaitable<Reply> with_held_device(const AppState& state, Queue queue) {
  auto held = co_await state.sim_device->lock();
  if (!*held) co_return tv::unexpected(std::string("Simulator not running"));
  queue(**held);
  co_return reply::null();
}

}  // namespace

asio::awaitable<Reply> sim_set_value(CommandContext ctx, std::string key, double value) {
  // The reference capture holds because `queue` runs inside the awaited call, while key and value
  // are still in this coroutine's frame.
  auto queue = [&](SimDevice& d) { d.set_value(key, value); };
  co_return co_await with_held_device(*ctx.state, queue);
}

asio::awaitable<Reply> sim_set_bool(CommandContext ctx, std::string key, bool active) {
  auto queue = [&](SimDevice& d) { d.set_bool(key, active); };
  co_return co_await with_held_device(*ctx.state, queue);
}

}  // namespace telvane

TELVANE_COMMAND(sim_set_value, telvane::sim_set_value);
TELVANE_COMMAND(sim_set_bool, telvane::sim_set_bool);
