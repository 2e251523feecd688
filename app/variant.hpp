// What the three builds of telvane do differently. main.cpp and components.cpp are compiled once
// for all three; variant.cpp is compiled into each build with its switch:
//   telvane                 neither switch: no tracing, the real context builder
//   telvane-traced          TELVANE_TRACE_CALLS: each page call that reaches the program's side,
//                           a command or a component's built-in, writes "call: NAME" to standard
//                           error, so the window test can see the page running
//   telvane-context-fails   TELVANE_CONTEXT_FAILS: the context builder fails, as a broken
//                           generated configuration would, for the start-up test
#pragma once

#include <memory>

#include <wv/command.hpp>
#include <wv/component.hpp>
#include <wv/context.hpp>
#include <wv/embedded_files.hpp>

namespace telvane {

// Without TELVANE_TRACE_CALLS both hand back what they got.
wv::CommandHandler trace_calls(wv::CommandHandler handler);
std::unique_ptr<wv::Component> trace_calls(std::unique_ptr<wv::Component> component);

// The application context start-up builds; throws with TELVANE_CONTEXT_FAILS.
wv::Context make_context(wv::EmbeddedFiles files);

}  // namespace telvane
