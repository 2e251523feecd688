/*
 * Wraps command handlers and components so each call first prints its name to standard error and
 * is then passed to the wrapped code unchanged. kPrintedCalls holds the two wrappers.
 */
#include "call_trace.hpp"

#include <cstdio>
#include <string>
#include <string_view>

namespace telvane {

namespace {

void print_call(std::string_view name) {
  // The %.* precision with the view's size prints exactly its characters, since a string_view need
  // not end in a NUL.
  std::fprintf(stderr, "call: %.*s\n", static_cast<int>(name.size()), name.data());
  // Flushed at once, so a reader of stderr sees the line even if the process stops right after.
  std::fflush(stderr);
}

class TracedComponent final : public wv::Component {
 public:
  explicit TracedComponent(std::unique_ptr<wv::Component> inner) : inner_(std::move(inner)) {}
  std::string_view name() const override { return inner_->name(); }
  void handle(wv::BuiltinCall call) override {
    // A built-in prints as plugin:COMPONENT|COMMAND before it is forwarded; a component "x"
    // handling "y" prints "plugin:x|y".
    print_call("plugin:" + std::string(inner_->name()) + "|" + call.command);
    inner_->handle(std::move(call));
  }

 private:
  std::unique_ptr<wv::Component> inner_;
};

wv::CommandHandler traced_handler(wv::CommandHandler handler) {
  // The wrapped handler moves into the lambda, which prints and then returns whatever the inner
  // handler returns.
  return [inner = std::move(handler)](wv::CommandCall&& call) {
    print_call(call.name);
    return inner(std::move(call));
  };
}

std::unique_ptr<wv::Component> traced_component(std::unique_ptr<wv::Component> component) {
  // A missing component stays missing, so registration refuses it as before.
  if (!component) return component;
  return std::make_unique<TracedComponent>(std::move(component));
}

}  // namespace

const CallTracing kPrintedCalls{&traced_handler, &traced_component};

}  // namespace telvane
