/*
 * Writes one value to one tag over the stored client, holding the client lock for the whole write.
 */
#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> write_tag(CommandContext ctx, pq_bacnet::types::BacnetObject tag,
                                 pq_bacnet::types::BacnetValue value) {
  auto holder = co_await ctx.state->client->lock();
  // With no client stored, it answers Not connected before anything is sent.
  if (!holder->has_value()) co_return tv::unexpected(std::string("Not connected"));
  auto writing = (*holder)->write(*ctx.runtime, std::move(tag), std::move(value));
  auto written = co_await std::move(writing);
  if (!written) co_return tv::unexpected(written.error().display());
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(write_tag, telvane::write_tag);
