// The connected device's address for the browsing commands, copied out of connection_config so
// that the lock is not held while the device is asked (a silent device would otherwise hold up
// connect, disconnect and every other command that reads connection_config).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>
#include <bacnet/datalink.hpp>
#include <pq_protocol/error.hpp>
#include <tv/expected.hpp>

#include "app_state.hpp"

namespace telvane::browse {

// Copies the target and releases the lock at once; none when not connected.
asio::awaitable<std::optional<ConnectionTarget>> copy_target(const AppState& state);

// "{ip}:{port}" as a socket address; InvalidConfig "Invalid address: {}" otherwise.
tv::Expected<bacnet::Endpoint, pq_protocol::error::ProtocolError> target_endpoint(const ConnectionTarget& target);

struct Connected {
  bacnet::Endpoint endpoint;
  std::uint32_t device_id = 0;
};
// Both steps: "Not connected", or the display text of an invalid address.
asio::awaitable<tv::Expected<Connected, std::string>> connected_device(const AppState& state);

}  // namespace telvane::browse
