/*
 * Starts a simulated device, replacing any held one. The old device is stopped under the lock; the
 * new one binds on the blocking pool with its tick and write events wired to the host; then it is
 * stored under the lock. The lock is not held during binding.
 */
#include <utility>

#include <rt/spawn_blocking.hpp>

#include "commands/command_api.hpp"
#include "commands/simulator/sim_events.hpp"
#include "commands/simulator/sim_start_result.hpp"

namespace telvane {

asio::awaitable<Reply> sim_start(CommandContext ctx, std::vector<pq_bacnet::device::SimPointDef> points,
                                 std::uint32_t device_id, std::uint16_t port) {
  {
    auto held = co_await ctx.state->sim_device->lock();
    // Stopping the old device first frees its port, so a restart asking for that same port can
    // bind it.
    if (auto old = std::exchange(*held, std::nullopt)) old->stop();
  }
  // Binding may wait for a stopping device's port: blocking work.
  auto work = [points = std::move(points), device_id, port, host = ctx.host]() mutable {
    return pq_bacnet::device::start(device_id, port, 0, std::move(points), simulator::tick_events(host),
                                    simulator::written_events(host));
  };
  auto started = co_await rt::spawn_blocking(*ctx.runtime, std::move(work));
  if (!started) co_return tv::unexpected(rt::join_text(started.error()));
  // A start error, such as a refused device id or clashing points, is returned as its text.
  if (!*started) co_return tv::unexpected(std::move(started->error()));
  pq_bacnet::device::SimDevice device = std::move(**started);

  const simulator::SimStartResult answer{device_id, device.port()};
  {
    auto held = co_await ctx.state->sim_device->lock();
    // Another sim_start may have stored its device meanwhile: that one goes.
    if (*held) (*held)->stop();
    *held = std::move(device);
  }
  co_return reply::of(answer);
}

}  // namespace telvane

TELVANE_COMMAND(sim_start, telvane::sim_start);
