// telvane: the desktop program. Start-up order matters and is kept as written below.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <rt/runtime.hpp>
#include <telvane/page_files.hpp>
#include <tv/memory.hpp>
#include <wv/app.hpp>

#include "app_state.hpp"
#include "call_trace.hpp"
#include "components.hpp"
#include "context_thread.hpp"
#include "dispatcher.hpp"
#include "variant.hpp"

namespace telvane {

namespace {

[[noreturn]] void fail(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  std::fflush(stderr);
  std::_Exit(101);
}

}  // namespace

int main() {
  tv::memory::fix_allocator_thresholds();                             // before any thread: see tv/memory.hpp
  if (auto fit = body_registry().all_fit(); !fit) fail(fit.error());  // 0: bodies fit their rows

  wv::Builder builder;                                                   // 1
  builder.setup([](wv::App& app) { return register_components(app); });  // 2

  auto state = std::make_shared<AppState>();  // 3
  builder.manage(state);

  // The runtime lives until the process ends: the COV listener and the simulated device end
  // with the process, never by joining.
  auto* runtime = new rt::Runtime();
  builder.invoke_handler(trace_calls(Dispatcher(*runtime, state).handler()));  // 4

  auto files = page_files();  // 5
  auto context = build_on_thread(kContextStackBytes, [files] { return make_context(files); });
  if (!context) fail(context.error().text);

  auto app = builder.build(std::move(*context));  // 6
  if (!app) fail("error while running the application: " + app.error());

  auto status = (*app)->run();  // 7
  if (!status) fail(status.error());
  std::fflush(stdout);
  std::_Exit(*status);
}

}  // namespace telvane

int main() { return telvane::main(); }
