/*
 * Sends a BBMD foreign-device registration on the blocking pool and answers null or an error text.
 */
#include <rt/spawn_blocking.hpp>

#include "commands/command_api.hpp"

namespace telvane {

asio::awaitable<Reply> register_bbmd(CommandContext ctx, std::string bbmd_ip, std::uint16_t bbmd_port,
                                     std::uint16_t ttl) {
  auto work = [ip = std::move(bbmd_ip), bbmd_port, ttl] {
    return pq_bacnet::client::register_bbmd(ip, bbmd_port, ttl);
  };
  auto done = co_await rt::spawn_blocking(*ctx.runtime, work);
  if (!done) co_return tv::unexpected(rt::join_text(done.error()));
  // The outer failure is the task join; the inner one is the registration itself.
  if (!*done) co_return tv::unexpected(done->error().display());
  co_return reply::null();
}

}  // namespace telvane

TELVANE_COMMAND(register_bbmd, telvane::register_bbmd);
