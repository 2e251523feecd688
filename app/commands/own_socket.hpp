// How the trend-log, schedule and alarm commands reach the device: its address is copied out of
// connection_config and the lock released at once, so their exchanges run alongside every other
// command's; then, on the pool for blocking work, a UDP socket of their own bound to 0.0.0.0:0
// carries the exchange and is closed when it ends.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include <asio/awaitable.hpp>
#include <bacnet/endpoint.hpp>
#include <bacnet/udp_socket.hpp>
#include <pq_protocol/error.hpp>
#include <tv/expected.hpp>

#include "command_body.hpp"
#include "reply.hpp"

namespace telvane::own_socket {

using Outcome = tv::Expected<ReplyValue, pq_protocol::error::ProtocolError>;
using Work = std::function<Outcome(bacnet::UdpSocket& socket, const bacnet::Endpoint& device)>;

// "Not connected"; "Socket bind: {}", "Invalid addr: {}" and "Task join: {}" as they are; a
// ProtocolError of `work` as its display text.
asio::awaitable<Reply> run(CommandContext ctx, Work work);

// A library result as the command's JSON answer (null for none).
template <class T>
Outcome answer(tv::Expected<T, pq_protocol::error::ProtocolError> result) {
  if (!result) return tv::unexpected(std::move(result.error()));
  if constexpr (std::is_void_v<T>) {
    return reply::null();
  } else {
    return reply::of(*result);
  }
}

}  // namespace telvane::own_socket
