// What a command file includes to add the body of one command of the contract (commands.tsv).
// Declarations only: the dispatcher, the argument variant and the readers are compiled elsewhere.
//
//   // app/commands/browse/read_object_properties.cpp
//   #include "commands/command_api.hpp"
//   namespace telvane {
//   asio::awaitable<Reply> read_object_properties(CommandContext ctx, std::string object_type,
//                                                 std::uint32_t object_instance) {
//     auto target = co_await ctx.state->connection_config->lock();
//     ...
//     co_return reply::of(**detail);                  // or reply::null(), tv::unexpected("Not connected")
//   }
//   }  // namespace telvane
//   TELVANE_COMMAND(read_object_properties, telvane::read_object_properties);
//
// - The parameters after the context are the command's arguments in table order, by value, of
//   the C++ types of ArgTypes (std::string, std::uint16_t/32/64, std::int32_t, double, bool, the
//   pq_bacnet records); they are already read, so a body only runs with valid arguments. A
//   registration whose types differ from the table is refused, and the program does not start.
// - The body runs on the runtime's workers; blocking work goes through
//   rt::spawn_blocking(*ctx.runtime, fn) (<rt/spawn_blocking.hpp>), whose JoinError gives
//   rt::join_text ("Task join: {}"). A body includes what it uses beyond this header itself:
//   <rt/spawn_blocking.hpp>, <wv/host.hpp> for events and windows, a library's header.
// - The answer is a Reply (reply.hpp): reply::null(), reply::of(record), or an error text. The
//   JSON library stays out of the body's file; that keeps a body's rebuild to a few seconds.
// - Every file under app/commands/<subsystem>/ is compiled into both telvane and telvane-headless.
// - GCC 12: a coroutine must not be a capturing lambda (the captures die with the lambda), and a
//   temporary that owns something (a capturing lambda, a string) must not be built inside a
//   co_await expression; name it first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>
#include <rt/fifo_mutex.hpp>
#include <tv/expected.hpp>

#include "app_state.hpp"
#include "command_body.hpp"
#include "reply.hpp"
