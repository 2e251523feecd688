/*
 * Reads one Schedule object by instance over a socket of its own. The blocking library read runs
 * inside own_socket::run, and its result or error becomes the command's JSON answer.
 */
#include <pq_bacnet/schedule.hpp>

#include "commands/command_api.hpp"
#include "commands/own_socket.hpp"

namespace telvane {

asio::awaitable<Reply> read_schedule(CommandContext ctx, std::uint32_t object_instance) {
  auto work = [object_instance](bacnet::UdpSocket& socket, const bacnet::Endpoint& device) {
    return own_socket::answer(pq_bacnet::schedule::read_schedule_blocking(socket, device, object_instance));
  };
  auto reading = own_socket::run(std::move(ctx), std::move(work));
  co_return co_await std::move(reading);
}

}  // namespace telvane

TELVANE_COMMAND(read_schedule, telvane::read_schedule);
