/*
 * Reads the connected device's alarm summary with a blocking request run by own_socket::run,
 * answering its result or error text.
 */
#include <pq_bacnet/alarm.hpp>

#include "commands/command_api.hpp"
#include "commands/own_socket.hpp"

namespace telvane {

asio::awaitable<Reply> get_alarm_summary(CommandContext ctx) {
  auto work = [](bacnet::UdpSocket& socket, const bacnet::Endpoint& device) {
    return own_socket::answer(pq_bacnet::alarm::get_alarm_summary_blocking(socket, device));
  };
  auto reading = own_socket::run(std::move(ctx), std::move(work));
  co_return co_await std::move(reading);
}

}  // namespace telvane

TELVANE_COMMAND(get_alarm_summary, telvane::get_alarm_summary);
