/*
 * Runs one device exchange on a socket of its own. The connection target is copied first; then the
 * bind, the address fallback and the caller's work all run in a single blocking task. Each failure
 * on that path becomes the reply's error text.
 */
#include "commands/own_socket.hpp"

#include <string>

#include <rt/spawn_blocking.hpp>

#include "commands/browse/connection_target.hpp"

namespace telvane::own_socket {

asio::awaitable<Reply> run(CommandContext ctx, Work work) {
  auto target = co_await browse::copy_target(*ctx.state);
  if (!target) co_return tv::unexpected(std::string("Not connected"));
  auto exchange = [target = std::move(*target), work = std::move(work)]() -> Reply {
    auto socket = bacnet::UdpSocket::bind_any_ipv4(0);
    if (!socket) return tv::unexpected("Socket bind: " + socket.error());
    bacnet::Endpoint device = target.endpoint;
    if (device.length == 0) {  // stored without its parsed address: connect never does that
      auto parsed = bacnet::Endpoint::parse(target.ip + ":" + std::to_string(target.port));
      if (!parsed) return tv::unexpected("Invalid addr: " + parsed.error());
      device = *parsed;
    }
    auto answer = work(*socket, device);
    if (!answer) return tv::unexpected(answer.error().display());
    return std::move(*answer);
  };
  auto joined = co_await rt::spawn_blocking(*ctx.runtime, std::move(exchange));
  if (!joined) co_return tv::unexpected(rt::join_text(joined.error()));
  co_return std::move(*joined);
}

}  // namespace telvane::own_socket
