#include "connection_target.hpp"

#include <string>

namespace telvane::browse {

asio::awaitable<std::optional<ConnectionTarget>> copy_target(const AppState& state) {
  auto guard = co_await state.connection_config->lock();
  std::optional<ConnectionTarget> copy = *guard;
  guard.release();
  co_return copy;
}

tv::Expected<bacnet::Endpoint, pq_protocol::error::ProtocolError> target_endpoint(const ConnectionTarget& target) {
  auto endpoint = bacnet::Endpoint::parse(target.ip + ":" + std::to_string(target.port));
  if (!endpoint) return tv::unexpected(pq_protocol::error::ProtocolError::invalid_config("Invalid address: " + endpoint.error()));
  return *endpoint;
}

asio::awaitable<tv::Expected<Connected, std::string>> connected_device(const AppState& state) {
  auto target = co_await copy_target(state);
  if (!target) co_return tv::unexpected(std::string("Not connected"));
  auto endpoint = target_endpoint(*target);
  if (!endpoint) co_return tv::unexpected(endpoint.error().display());
  co_return Connected{*endpoint, target->device_id};
}

}  // namespace telvane::browse
