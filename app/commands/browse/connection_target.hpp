// The connected device's address for the browsing commands, copied out of connection_config so
// that the lock is not held while the device is asked (a silent device would otherwise hold up
// connect, disconnect and every other command that reads connection_config).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <bacnet/endpoint.hpp>
#include <tv/expected.hpp>

#include "app_state.hpp"

namespace telvane::browse {

// Copies the target and releases the lock at once; none when not connected.
asio::awaitable<std::optional<ConnectionTarget>> copy_target(const AppState& state);

struct Connected {
  bacnet::Endpoint endpoint;
  std::uint32_t device_id = 0;
};
// The copied target's address: "Not connected", or the text of an address that does not parse
// for a target without one (connect never stores such a target).
tv::TextResult<Connected> connected(const std::optional<ConnectionTarget>& target);
asio::awaitable<tv::TextResult<Connected>> connected_device(const AppState& state);

}  // namespace telvane::browse
