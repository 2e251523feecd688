// Compiled into each build of telvane with that build's switch (variant.hpp); kept small, as it
// is compiled three times.
#include "variant.hpp"

#include <utility>

#include "config.hpp"

#ifdef TELVANE_TRACE_CALLS
#include <cstdio>
#include <string>
#include <string_view>
#endif
#ifdef TELVANE_CONTEXT_FAILS
#include <stdexcept>
#endif

namespace telvane {

#ifdef TELVANE_TRACE_CALLS
namespace {

void print_call(std::string_view name) {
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

}  // namespace
#endif

wv::CommandHandler trace_calls(wv::CommandHandler handler) {
#ifdef TELVANE_TRACE_CALLS
  return [inner = std::move(handler)](wv::CommandCall&& call) {
    print_call(call.name);
    return inner(std::move(call));
  };
#else
  return handler;
#endif
}

std::unique_ptr<wv::Component> trace_calls(std::unique_ptr<wv::Component> component) {
#ifdef TELVANE_TRACE_CALLS
  // A missing component stays missing, so registration refuses it as before.
  if (!component) return component;
  return std::make_unique<TracedComponent>(std::move(component));
#else
  return component;
#endif
}

wv::Context make_context(wv::EmbeddedFiles files) {
#ifdef TELVANE_CONTEXT_FAILS
  // Fails as a broken generated configuration would.
  (void)files;
  throw std::runtime_error("context builder failure (test build)");
#else
  return build_context(files);
#endif
}

}  // namespace telvane
