/*
 * Turns each page command call into a coroutine on the runtime. operator() finds the table spec
 * and the registered body by name, read_args converts the JSON arguments with the per-type readers
 * in kArgReaders, and run_call awaits the body and unwraps its reply. The spawn completion sends
 * exactly one answer, turning an exception into a "Command failed" error. BodyRegistry keeps
 * bodies by name behind one mutex and records each refused registration, so all_fit can report
 * them together.
 */
#include "dispatcher.hpp"

#include <cstdio>
#include <exception>
#include <iterator>

#include <jsonread/jsonread.hpp>
#include <rt/runtime.hpp>

namespace telvane {

namespace {

using Json = nlohmann::json;

using ArgReader = tv::Expected<ArgValue, std::string> (*)(const Json&);

// Reads a value of the type `type` names with `reader`, the function types.tsv gives it.
template <ArgType type, auto reader>
tv::Expected<ArgValue, std::string> read_as(const Json& v) {
  auto r = reader(v);
  if (!r) return tv::unexpected(std::move(r.error()));
  // The value is placed at the variant alternative whose index equals the ArgType, so ArgValue's
  // index names its type.
  return ArgValue(std::in_place_index<static_cast<std::size_t>(type)>, std::move(*r));
}

#include "command_arg_readers.inc"  // kArgReaders, generated from contract/types.tsv
// There is one reader per ArgType, so any ArgType inside the enum indexes the table directly.
static_assert(std::size(kArgReaders) == ArgTypes::size);

tv::Expected<ArgValue, std::string> read_arg(ArgType type, const Json& v) {
  const auto index = static_cast<std::size_t>(type);
  // An ArgType at or past the table size returns an error instead of reading past kArgReaders.
  if (index >= std::size(kArgReaders)) return tv::unexpected(std::string("unknown argument type"));
  return kArgReaders[index](v);
}

// spec and body are not owned, so they must stay valid until this coroutine finishes.
asio::awaitable<wv::Answer> run_call(const CommandSpec* spec, const ErasedBody* body, CommandContext ctx, Json args) {
  auto values = read_args(*spec, args);
  // An argument error ends the call before the body runs, and its text is what the page gets.
  if (!values) co_return tv::unexpected(std::move(values.error()));
  // Built outside the co_await expression: GCC 12 mishandles temporaries living across it.
  auto running = (*body)(std::move(ctx), std::move(*values));
  auto reply = co_await std::move(running);
  if (!reply) co_return tv::unexpected(std::move(reply.error()));
  co_return std::move(*reply).take();
}

}  // namespace

tv::Expected<std::vector<ArgValue>, std::string> read_args(const CommandSpec& spec, const Json& args) {
  std::vector<ArgValue> values;
  values.reserve(spec.args.size());
  // Every table argument is required, while extra keys in args are ignored. For example,
  // {"objectInstance":1,"x":2} reads only objectInstance.
  for (const auto& arg : spec.args) {
    const std::string key(arg.key);
    // If args is not an object, such as null or an array, the first table argument fails with the
    // missing-key text. A command with no arguments accepts any args.
    auto it = args.is_object() ? args.find(key) : args.end();
    if (!args.is_object() || it == args.end())
      return tv::unexpected("command " + std::string(spec.name) + " missing required key " + key);
    auto value = read_arg(arg.type, *it);
    // For example: invalid args `count` for command `read_trend_log`: followed by the reader's
    // text.
    if (!value)
      return tv::unexpected("invalid args `" + key + "` for command `" + std::string(spec.name) +
                            "`: " + value.error());
    values.push_back(std::move(*value));
  }
  return values;
}

tv::Expected<void, std::string> BodyRegistry::add_erased(std::string_view name, const std::vector<ArgType>& types,
                                                         ErasedBody body) {
  std::lock_guard lk(m_);
  auto refuse = [&](std::string text) -> tv::Expected<void, std::string> {
    // Each refusal is stored as well as returned, so all_fit still reports it when the caller
    // ignores the result.
    errors_.push_back(text);
    return tv::unexpected(std::move(text));
  };
  const CommandSpec* spec = find_command(name);
  if (!spec) return refuse("body for unknown command " + std::string(name));
  // A body must take the same number of arguments with each type in the same position; for
  // example, two arguments for a three-argument command is refused.
  bool same = types.size() == spec->args.size();
  for (std::size_t i = 0; same && i < types.size(); ++i) same = types[i] == spec->args[i].type;
  if (!same) return refuse("body of " + std::string(name) + " does not take the table's arguments");
  // For a duplicate name, the first body is kept and the second is refused.
  if (bodies_.contains(name)) return refuse("second body for " + std::string(name));
  bodies_.emplace(std::string(name), std::move(body));
  return {};
}

const ErasedBody* BodyRegistry::find(std::string_view name) const {
  std::lock_guard lk(m_);
  auto it = bodies_.find(name);
  // The pointer outlives the lock because std::map nodes do not move and nothing here erases
  // entries.
  return it == bodies_.end() ? nullptr : &it->second;
}

std::vector<std::string> BodyRegistry::errors() const {
  std::lock_guard lk(m_);
  return errors_;
}

tv::Expected<void, std::string> BodyRegistry::all_fit() const {
  std::lock_guard lk(m_);
  if (errors_.empty()) return {};
  std::string line = "command bodies that do not fit the command table: ";
  // The result reads, for example: "command bodies that do not fit the command table: body for
  // unknown command x; second body for y".
  for (std::size_t i = 0; i < errors_.size(); ++i) line += (i ? "; " : "") + errors_[i];
  return tv::unexpected(std::move(line));
}

BodyRegistry& body_registry() {
  // A function-local static is built on first use, so registrations run from other files' static
  // initializers find it already constructed.
  static BodyRegistry registry;
  return registry;
}

// Wraps call so that it receives the read arguments as a CommandArgs, and reports only whether the
// registration was taken.
bool register_body(std::string_view name, std::vector<ArgType> types, ErasedCall call) {
  return body_registry()
      .add_erased(name, types,
                  [call](CommandContext ctx, std::vector<ArgValue> args) {
                    CommandArgs read(std::move(args));
                    return call(std::move(ctx), read);
                  })
      .has_value();
}

void* arg_at(CommandArgs& args, std::size_t index, ArgType type) {
  ArgValue& value = args.values[index];
  // The alternative must match type exactly; otherwise std::bad_variant_access is thrown.
  if (value.index() != static_cast<std::size_t>(type)) throw std::bad_variant_access();
  return std::visit([](auto& held) -> void* { return &held; }, value);
}

Dispatcher::Dispatcher(rt::Runtime& runtime, std::shared_ptr<AppState> state, const BodyRegistry& bodies)
    : runtime_(&runtime), state_(std::move(state)), bodies_(&bodies) {}

bool Dispatcher::operator()(wv::CommandCall&& call) const {
  const CommandSpec* spec = find_command(call.name);
  // A table name that has no registered body is also reported as not handled.
  const ErasedBody* body = spec ? bodies_->find(call.name) : nullptr;
  if (!body) return false;
  CommandContext ctx{state_, std::move(call.app), runtime_, std::move(call.window_label)};
  // respond is moved out so the completion owns it after call is gone.
  auto respond = std::move(call.respond);
  // spawn returns at once, so operator() never waits for the body or its network work.
  runtime_->spawn(run_call(spec, body, std::move(ctx), std::move(call.args)),
                  [respond](std::exception_ptr e, wv::Answer answer) mutable {
                    if (!e) {
                      respond(std::move(answer));
                      return;
                    }
                    // A body that throws is a bug; the page still gets its one answer.
                    std::string text = "Command failed";
                    try {
                      std::rethrow_exception(e);
                    } catch (const std::exception& ex) {
                      text += std::string(": ") + ex.what();
                    } catch (...) {
                    }
                    respond(tv::unexpected(std::move(text)));
                  });
  return true;
}

wv::CommandHandler Dispatcher::handler() const {
  // The handler holds a copy of the dispatcher, which shares ownership of state but only points to
  // the runtime and registry, so those two must outlive the handler.
  return [self = *this](wv::CommandCall&& call) { return self(std::move(call)); };
}

}  // namespace telvane
