/*
 * Builds the COV listener's hooks; each lambda holds its own copies of the state's handles or of
 * the host, so the hooks stay usable after the starting command returns.
 */
#include "commands/cov/listener_hooks.hpp"

#include <wv/json.hpp>

namespace telvane::cov {

pq_bacnet::cov::ListenerHooks listener_hooks(const AppState& state, std::shared_ptr<wv::Host> host,
                                             std::uint64_t generation) {
  pq_bacnet::cov::ListenerHooks hooks;
  hooks.keep_running = [running = state.cov_listener_running, current = state.cov_listener_generation, generation] {
    // Stops once the flag clears or once any later start, stop or disconnect bumps the generation.
    return running->load() && current->load() == generation;
  };
  // Only its own start is undone: a later start has set the flag for a listener of its own.
  hooks.bind_failed = [running = state.cov_listener_running, current = state.cov_listener_generation, generation] {
    if (current->load() == generation) running->store(false);
  };
  hooks.try_target = [config = state.connection_config]() -> std::optional<bacnet::Endpoint> {
    // Uses try_lock rather than lock, so a busy connection_config makes the listener skip instead
    // of blocking its pool thread.
    auto held = config->try_lock();
    if (!held || !**held) return std::nullopt;
    return (**held)->endpoint;
  };
  hooks.try_wanted = [list = state.cov_subscriptions]() -> std::optional<std::vector<CovSubscriptionInfo>> {
    auto held = list->try_lock();
    if (!held) return std::nullopt;
    return **held;
  };
  hooks.emit = [host = std::move(host)](pq_bacnet::cov::CovNotification notification) {
    if (host) host->emit("cov-notification", pq_bacnet::cov::to_json(notification));
  };
  return hooks;
}

}  // namespace telvane::cov
