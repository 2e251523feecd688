// telvane-headless: the page and the program's dispatcher over HTTP on 127.0.0.1, for end-to-end
// tests of the page in a headless browser. Not installed.
//
//   telvane-headless --port N      (0: any free port)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include <rt/runtime.hpp>
#include <telvane/page_files.hpp>
#include <tv/memory.hpp>

#include "app_state.hpp"
#include "dispatcher.hpp"
#include "headless/headless_host.hpp"

namespace {

int usage() {
  std::fprintf(stderr, "usage: telvane-headless --port N\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  tv::memory::fix_allocator_thresholds();  // before any thread: see tv/memory.hpp
  if (argc != 3 || std::strcmp(argv[1], "--port") != 0) return usage();
  char* end = nullptr;
  const unsigned long port = std::strtoul(argv[2], &end, 10);
  if (*argv[2] == '\0' || *end != '\0' || port > 65535) return usage();
  if (auto fit = telvane::body_registry().all_fit(); !fit) {
    std::fprintf(stderr, "telvane-headless: %s\n", fit.error().c_str());
    return 1;
  }

  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGINT);
  sigaddset(&stop_signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);  // threads started from here on inherit the mask

  auto state = std::make_shared<telvane::AppState>();
  auto host = std::make_shared<telvane::headless::HeadlessHost>();
  host->manage(state);
  // Lives until the process ends, as in the program: blocking work is never joined.
  auto* runtime = new rt::Runtime();
  telvane::Dispatcher dispatcher(*runtime, state);

  auto server = std::make_unique<telvane::headless::HeadlessServer>(telvane::page_files(), host, dispatcher.handler());
  auto bound = server->start(static_cast<std::uint16_t>(port));
  if (!bound) {
    std::fprintf(stderr, "telvane-headless: %s\n", bound.error().c_str());
    return 1;
  }
  std::printf("listening on http://127.0.0.1:%u\n", static_cast<unsigned>(*bound));
  std::fflush(stdout);

  int sig = 0;
  sigwait(&stop_signals, &sig);
  server->stop();
  std::fflush(stdout);
  std::_Exit(0);
}
