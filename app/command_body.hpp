// What a command body is and how it registers, as declarations: the argument variant, the
// readers and the registry stay in the dispatcher (dispatcher.hpp), and the answer's JSON is built
// out of line (reply.hpp), so a body file compiles none of them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <asio/awaitable.hpp>

#include "command_table.hpp"
#include "reply.hpp"

namespace rt {
class Runtime;
}
namespace wv {
class Host;
}

namespace telvane {

struct AppState;

// What a body gets besides its arguments.
struct CommandContext {
  std::shared_ptr<AppState> state;
  std::shared_ptr<wv::Host> host;  // events, windows, managed state
  rt::Runtime* runtime = nullptr;  // for rt::spawn_blocking
  std::string window_label;        // the calling window
};

// The arguments of one call, read in table order (dispatcher.cpp).
class CommandArgs;

// The value argument `index` holds, which is of the type `type` names (dispatcher.cpp); the
// variant stays there, so that a body's file does not compile it.
void* arg_at(CommandArgs& args, std::size_t index, ArgType type);

// Moves argument `index`, of C++ type T (one of ArgTypes), out of `args`.
template <class T>
T take_arg(CommandArgs& args, std::size_t index) {
  return std::move(*static_cast<T*>(arg_at(args, index, arg_type_of<T>())));
}

template <class... A>
using BodyOf = asio::awaitable<Reply> (*)(CommandContext, A...);

// Calls `fn` with the arguments moved out of `args`; they live in the body's frame from then on.
template <class... A>
asio::awaitable<Reply> apply_args(BodyOf<A...> fn, CommandContext ctx, CommandArgs& args) {
  static_assert((std::is_same_v<A, std::remove_cvref_t<A>> && ...), "a body takes its arguments by value");
  return [&]<std::size_t... I>(std::index_sequence<I...>) { return fn(std::move(ctx), take_arg<A>(args, I)...); }
  (std::index_sequence_for<A...>());
}

template <class... A>
std::vector<ArgType> arg_types(BodyOf<A...>) {
  return {arg_type_of<A>()...};
}

using ErasedCall = asio::awaitable<Reply> (*)(CommandContext, CommandArgs&);

// Adds a body to body_registry(); false when refused (the registry keeps the reason).
bool register_body(std::string_view name, std::vector<ArgType> types, ErasedCall call);

template <auto Fn>
asio::awaitable<Reply> call_body(CommandContext ctx, CommandArgs& args) {
  return apply_args(Fn, std::move(ctx), args);
}

template <auto Fn>
bool register_command(std::string_view name) {
  return register_body(name, arg_types(Fn), &call_body<Fn>);
}

}  // namespace telvane

#define TELVANE_COMMAND_CAT2(a, b) a##b
#define TELVANE_COMMAND_CAT(a, b) TELVANE_COMMAND_CAT2(a, b)

// Registers FN as the body of the command NAME (an identifier, the command's name).
#define TELVANE_COMMAND(NAME, FN)                                                                  \
  namespace {                                                                                      \
  [[maybe_unused]] const bool TELVANE_COMMAND_CAT(telvane_registered_,                             \
                                                  NAME) = ::telvane::register_command<&FN>(#NAME); \
  }
