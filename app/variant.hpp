// What the three builds of telvane do differently. main.cpp and components.cpp are compiled once
// for all three; variant.cpp, which includes nothing heavy, is compiled into each build with its
// switch:
//   telvane                 neither switch: no call tracing, the real context builder
//   telvane-traced          TELVANE_TRACE_CALLS: page calls are traced (call_trace.hpp)
//   telvane-context-fails   TELVANE_CONTEXT_FAILS: the context builder fails, as a broken
//                           generated configuration would, for the start-up test
// (telvane-misfit-body, for the other start-up test, is telvane with one body that does not fit
// its row instead of the program's bodies.)
#pragma once

#include <wv/context.hpp>
#include <wv/embedded_files.hpp>

namespace telvane {

struct CallTracing;  // call_trace.hpp

// The printing tracing of call_trace.cpp, which only telvane-traced links.
extern const CallTracing kPrintedCalls;

// This build's call tracing: &kPrintedCalls in telvane-traced, none in the others.
extern const CallTracing* const kCallTracing;

// The application context start-up builds; throws in telvane-context-fails.
wv::Context make_context(wv::EmbeddedFiles files);

}  // namespace telvane
