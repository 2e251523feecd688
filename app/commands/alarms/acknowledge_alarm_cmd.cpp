/*
 * Acknowledges an alarm on the connected device. The object, event state and text are captured
 * into a blocking job. own_socket::run executes that job with a socket and the device's endpoint,
 * and the job's answer is the command's reply.
 */
#include <pq_bacnet/alarm.hpp>

#include "commands/command_api.hpp"
#include "commands/own_socket.hpp"

namespace telvane {

asio::awaitable<Reply> acknowledge_alarm_cmd(CommandContext ctx, std::string object_type, std::uint32_t object_instance,
                                             std::uint32_t event_state, std::string ack_text) {
  // The strings are moved into the job, so it owns them wherever run executes it.
  auto work = [object_type = std::move(object_type), object_instance, event_state, ack_text = std::move(ack_text)](
                  bacnet::UdpSocket& socket, const bacnet::Endpoint& device) {
    return own_socket::answer(pq_bacnet::alarm::acknowledge_alarm_blocking(socket, device, object_type, object_instance,
                                                                           event_state, ack_text));
  };
  auto acknowledging = own_socket::run(std::move(ctx), std::move(work));
  co_return co_await std::move(acknowledging);
}

}  // namespace telvane

TELVANE_COMMAND(acknowledge_alarm_cmd, telvane::acknowledge_alarm_cmd);
