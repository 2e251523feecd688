/*
 * Reads one object's properties from the connected device after checking the connection, the type
 * name and the copied target's address, in that order.
 */
#include <pq_bacnet/discovery.hpp>
#include <pq_bacnet/helpers.hpp>
#include <pq_protocol/error.hpp>

#include "commands/browse/connection_target.hpp"
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> read_object_properties(CommandContext ctx, std::string object_type,
                                              std::uint32_t object_instance) {
  using pq_protocol::error::ProtocolError;
  auto target = co_await browse::copy_target(*ctx.state);
  // The connection is checked before the type, so an unknown type while disconnected still answers
  // Not connected.
  if (!target) co_return tv::unexpected(std::string("Not connected"));
  const auto type = pq_bacnet::helpers::object_type_from_str(object_type);
  // The type name must match one the helper knows; "analog_input", "Custom(12)" and "" are all
  // refused before anything is sent.
  if (!type) co_return tv::unexpected(ProtocolError::invalid_config("Unknown object type: " + object_type).display());
  auto device = browse::connected(target);
  if (!device) co_return tv::unexpected(std::move(device.error()));
  auto detail =
      co_await pq_bacnet::discovery::read_object_properties(*ctx.runtime, device->endpoint, *type, object_instance);
  if (!detail) co_return tv::unexpected(detail.error().display());
  // The device gave no detail for the object, so the page gets null rather than an error.
  if (!*detail) co_return reply::null();
  co_return reply::of(**detail);
}

}  // namespace telvane

TELVANE_COMMAND(read_object_properties, telvane::read_object_properties);
