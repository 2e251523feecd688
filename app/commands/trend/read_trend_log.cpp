/*
 * Registers the read_trend_log command. Its body wraps a blocking trend-log read in a lambda and
 * hands it to own_socket::run. own_socket::run calls the lambda with a socket and the device
 * endpoint, and the body awaits the resulting reply.
 */
#include <pq_bacnet/trend.hpp>

#include "commands/command_api.hpp"
#include "commands/own_socket.hpp"

namespace telvane {

asio::awaitable<Reply> read_trend_log(CommandContext ctx, std::uint32_t object_instance, std::uint32_t start_index,
                                      std::int32_t count) {
  auto work = [object_instance, start_index, count](bacnet::UdpSocket& socket, const bacnet::Endpoint& device) {
    return own_socket::answer(
        pq_bacnet::trend::read_trend_log_blocking(socket, device, object_instance, start_index, count));
  };
  // The lambda captures the three arguments by value, because it is called later by
  // own_socket::run rather than in this frame.
  auto reading = own_socket::run(std::move(ctx), std::move(work));
  co_return co_await std::move(reading);
}

}  // namespace telvane

TELVANE_COMMAND(read_trend_log, telvane::read_trend_log);
