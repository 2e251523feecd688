/*
 * Reads the connected device's event information through own_socket::run; the body takes no
 * arguments from the page.
 */
#include <pq_bacnet/alarm.hpp>

#include "commands/command_api.hpp"
#include "commands/own_socket.hpp"

namespace telvane {

asio::awaitable<Reply> get_event_information(CommandContext ctx) {
  auto work = [](bacnet::UdpSocket& socket, const bacnet::Endpoint& device) {
    // No object argument is passed (std::nullopt), so the request is the same whatever keys the
    // page sends.
    return own_socket::answer(pq_bacnet::alarm::get_event_information_blocking(socket, device, std::nullopt));
  };
  auto reading = own_socket::run(std::move(ctx), std::move(work));
  co_return co_await std::move(reading);
}

}  // namespace telvane

TELVANE_COMMAND(get_event_information, telvane::get_event_information);
