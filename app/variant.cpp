// Compiled into each build of telvane with that build's switch (variant.hpp), so it stays small.
#include "variant.hpp"

#include "config.hpp"

#ifdef TELVANE_CONTEXT_FAILS
#include <stdexcept>
#endif

namespace telvane {

#ifdef TELVANE_TRACE_CALLS
const CallTracing* const kCallTracing = &kPrintedCalls;
#else
const CallTracing* const kCallTracing = nullptr;
#endif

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
