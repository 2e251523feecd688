// What the COV listener may see of the application: the connection target and the wanted list,
// each only tried, never waited for; its events go to every window as "cov-notification".
#pragma once

#include <cstdint>
#include <memory>

#include <pq_bacnet/cov.hpp>
#include <wv/host.hpp>

#include "app_state.hpp"

namespace telvane::cov {

// The hooks of listener number `generation`: it runs while the running flag is set and no later
// listener has been started. Each holds its own handles to the state and the application.
pq_bacnet::cov::ListenerHooks listener_hooks(const AppState& state, std::shared_ptr<wv::Host> host,
                                             std::uint64_t generation);

}  // namespace telvane::cov
