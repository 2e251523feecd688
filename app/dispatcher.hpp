// Routes the page's command calls to command bodies: matches the name against the command table,
// reads the arguments in table order with strict readers and runs the body as a coroutine on the
// runtime. A name without a registered body is not handled.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include <asio/awaitable.hpp>
#include <nlohmann/json.hpp>
#include <tv/expected.hpp>
#include <wv/command.hpp>
#include <wv/host.hpp>

#include "app_state.hpp"
#include "command_body.hpp"
#include "command_table.hpp"

namespace telvane {

template <class L>
struct VariantOf;
template <class... T>
struct VariantOf<TypeList<T...>> {
  using type = std::variant<T...>;
};

// One read argument; the alternative's index is its ArgType.
using ArgValue = VariantOf<ArgTypes>::type;

// The read arguments, as the dispatcher hands them to an erased body.
class CommandArgs {
 public:
  explicit CommandArgs(std::vector<ArgValue> read) : values(std::move(read)) {}
  std::vector<ArgValue> values;
};

using ErasedBody = std::function<asio::awaitable<Reply>(CommandContext, std::vector<ArgValue>)>;

class BodyRegistry {
 public:
  // Adds the body of the table command `name`. `fn` takes the context and then the command's
  // arguments, by value, in table order and of the table's types; a mismatch is refused.
  template <class... A>
  tv::Expected<void, std::string> add(std::string_view name, BodyOf<A...> fn) {
    return add_erased(name, arg_types(fn), [fn](CommandContext ctx, std::vector<ArgValue> args) {
      CommandArgs read(std::move(args));
      return apply_args(fn, std::move(ctx), read);
    });
  }

  // For tests and adapters: a body that takes the read arguments as they are.
  tv::Expected<void, std::string> add_erased(std::string_view name, const std::vector<ArgType>& types, ErasedBody body);

  const ErasedBody* find(std::string_view name) const;
  // Registrations that were refused, one text each.
  std::vector<std::string> errors() const;
  // Whether every registration was taken; else the refusals in one line, for a program that
  // must not start with a body missing or misread.
  tv::Expected<void, std::string> all_fit() const;

 private:
  mutable std::mutex m_;
  std::map<std::string, ErasedBody, std::less<>> bodies_;
  std::vector<std::string> errors_;
};

// The registry the command files add to (TELVANE_COMMAND, see commands/command_api.hpp).
BodyRegistry& body_registry();

// Reads the arguments of `spec` from `args` in table order. The error is the text the page gets.
tv::Expected<std::vector<ArgValue>, std::string> read_args(const CommandSpec& spec, const nlohmann::json& args);

class Dispatcher {
 public:
  Dispatcher(rt::Runtime& runtime, std::shared_ptr<AppState> state, const BodyRegistry& bodies = body_registry());

  // The framework's command handler: false when the name is not handled. Never blocks.
  bool operator()(wv::CommandCall&& call) const;
  wv::CommandHandler handler() const;

 private:
  rt::Runtime* runtime_;
  std::shared_ptr<AppState> state_;
  const BodyRegistry* bodies_;
};

}  // namespace telvane
