// The retire token of the client stored in an AppState's `client` holder, reachable without that
// holder's lock, so that a disconnect that cannot get the lock still stops the client.
#pragma once

#include <pq_bacnet/client.hpp>

#include "app_state.hpp"

namespace telvane::connection {

// Called by connect while it holds the `client` lock, with the client it stores.
void remember_client(const AppState& state, pq_bacnet::client::RetireToken token);
// Retires the client last stored in `state` (no-op when there is none).
void retire_client(const AppState& state);

}  // namespace telvane::connection
