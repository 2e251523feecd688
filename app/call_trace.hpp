// Call tracing for the test build telvane-traced (TELVANE_TRACE_CALLS): each page call that
// reaches the program's side, a command or a component's built-in, writes "call: NAME" to
// standard error, so the window test can see the page running. In telvane both functions
// hand back what they got.
#pragma once

#include <memory>
#include <utility>

#include <wv/command.hpp>
#include <wv/component.hpp>

#ifdef TELVANE_TRACE_CALLS
#include <cstdio>
#include <string>
#include <string_view>
#endif

namespace telvane {

#ifdef TELVANE_TRACE_CALLS
namespace trace_detail {

inline void print_call(std::string_view name) {
  std::fprintf(stderr, "call: %.*s\n", static_cast<int>(name.size()), name.data());
  std::fflush(stderr);
}

class TracedComponent final : public wv::Component {
 public:
  explicit TracedComponent(std::unique_ptr<wv::Component> inner) : inner_(std::move(inner)) {}
  std::string_view name() const override { return inner_->name(); }
  void handle(wv::BuiltinCall call) override {
    print_call("plugin:" + std::string(inner_->name()) + "|" + call.command);
    inner_->handle(std::move(call));
  }

 private:
  std::unique_ptr<wv::Component> inner_;
};

}  // namespace trace_detail
#endif

inline wv::CommandHandler trace_calls(wv::CommandHandler handler) {
#ifdef TELVANE_TRACE_CALLS
  return [inner = std::move(handler)](wv::CommandCall&& call) {
    trace_detail::print_call(call.name);
    return inner(std::move(call));
  };
#else
  return handler;
#endif
}

inline std::unique_ptr<wv::Component> trace_calls(std::unique_ptr<wv::Component> component) {
#ifdef TELVANE_TRACE_CALLS
  // A missing component stays missing, so registration refuses it as before.
  if (!component) return component;
  return std::make_unique<trace_detail::TracedComponent>(std::move(component));
#else
  return component;
#endif
}

}  // namespace telvane
