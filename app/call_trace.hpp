// Call tracing for the test build telvane-traced: each page call that reaches the program's side,
// a command or a component's built-in, writes "call: NAME" to standard error, so the window test
// can see the page running. The tracing code is call_trace.cpp, linked into that build only; the
// others hand back what they got.
#pragma once

#include <memory>
#include <utility>

#include <wv/command.hpp>
#include <wv/component.hpp>

#include "variant.hpp"

namespace telvane {

struct CallTracing {
  wv::CommandHandler (*handler)(wv::CommandHandler);
  std::unique_ptr<wv::Component> (*component)(std::unique_ptr<wv::Component>);
};

inline wv::CommandHandler trace_calls(wv::CommandHandler handler) {
  if (!kCallTracing) return handler;
  return kCallTracing->handler(std::move(handler));
}

inline std::unique_ptr<wv::Component> trace_calls(std::unique_ptr<wv::Component> component) {
  if (!kCallTracing) return component;
  return kCallTracing->component(std::move(component));
}

}  // namespace telvane
