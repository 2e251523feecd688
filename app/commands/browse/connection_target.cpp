/*
 * Gives the browsing commands a copy of the connection target and turns it into an endpoint and
 * device instance; connected_device does both steps.
 */
#include "connection_target.hpp"

#include <pq_protocol/error.hpp>

namespace telvane::browse {

asio::awaitable<std::optional<ConnectionTarget>> copy_target(const AppState& state) {
  auto guard = co_await state.connection_config->lock();
  std::optional<ConnectionTarget> copy = *guard;
  // Releasing here frees the lock right after the copy, before the caller starts talking to the
  // device.
  guard.release();
  co_return copy;
}

tv::TextResult<Connected> connected(const std::optional<ConnectionTarget>& target) {
  if (!target) return tv::unexpected(std::string("Not connected"));
  // A zero-length endpoint marks a target whose address did not parse; it is reported as an
  // invalid-config error.
  if (target->endpoint.length == 0)
    return tv::unexpected(
        pq_protocol::error::ProtocolError::invalid_config("Invalid address: invalid socket address syntax").display());
  return Connected{target->endpoint, target->device_id};
}

asio::awaitable<tv::TextResult<Connected>> connected_device(const AppState& state) {
  auto target = co_await copy_target(state);
  co_return connected(target);
}

}  // namespace telvane::browse
