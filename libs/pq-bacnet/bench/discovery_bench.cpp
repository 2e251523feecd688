// Discovery with 100 and with 1,000 devices answering within half a second inside a test-made
// network namespace, and the object list of 2,000 objects read through a segmented answer and
// element by element.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "iam_responder.hpp"
#include "netns.hpp"
#include "object_list_device.hpp"
#include "pq_bacnet/discovery.hpp"

namespace {

using namespace std::chrono_literals;
using pq_bacnet::testing::netns::PeerNamespace;

// At start-up, before main and so before any thread: discovery broadcasts only inside this
// process's own namespace. The program's other benchmarks, on loopback, then run in it as well.
std::optional<std::string> isolate_for_discovery() {
  auto isolated = pq_bacnet::testing::netns::isolate_process();
  if (isolated) return std::nullopt;
  std::fprintf(stderr, "discovery benchmark skipped: %s\n", isolated.error().c_str());
  return isolated.error();
}
const std::optional<std::string> g_isolation_failure = isolate_for_discovery();

// The kernel's count of UDP datagrams dropped for a full receive buffer, in this process's
// namespace (/proc/net/snmp, "Udp:" RcvbufErrors); none where it cannot be read.
std::optional<long long> udp_rcvbuf_errors() {
  std::ifstream snmp("/proc/net/snmp");
  std::vector<std::string> names;
  for (std::string line; std::getline(snmp, line);) {
    std::istringstream fields(line);
    std::string field;
    fields >> field;
    if (field != "Udp:") continue;
    if (names.empty()) {  // the header line comes first, the values next
      while (fields >> field) names.push_back(field);
      continue;
    }
    for (const auto& name : names) {
      long long value = 0;
      if (!(fields >> value)) return std::nullopt;
      if (name == "RcvbufErrors") return value;
    }
  }
  return std::nullopt;
}

// `devices` answer the first Who-Is in `bursts` bursts spread evenly over `spread` (as many
// bursts as devices: one after another); each run is a discovery of one second. Every run's found
// count goes to standard error; the counters keep the fewest found and the datagrams the kernel
// dropped for a full receive buffer.
void BM_DiscoverDevices(benchmark::State& state, int devices, std::chrono::milliseconds spread, int bursts) {
  if (g_isolation_failure) return state.SkipWithError(("no private namespace: " + *g_isolation_failure).c_str());
  // The peer's /24 has room for 253 addresses; beyond kAddresses devices share them (each still
  // answers from a socket of its own), as devices behind one router do.
  constexpr int kAddresses = 200;
  const int addresses = std::min(devices, kAddresses);
  auto ns = PeerNamespace::create(addresses);
  if (!ns) return state.SkipWithError(ns.error().c_str());
  std::vector<pq_bacnet::testing::FakeIAm> fakes;
  for (int i = 0; i < devices; ++i)
    fakes.push_back({PeerNamespace::peer_address(i % addresses),
                     static_cast<std::uint32_t>(1000 + i),
                     0,
                     spread * (i % bursts) / bursts,
                     {}});
  double found = 0, listened = 0, dropped = 0;
  std::size_t fewest = static_cast<std::size_t>(devices);
  int run = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pq_bacnet::testing::IAmResponder responder(*ns, fakes);
    if (auto why = responder.wait_ready(); !why.empty()) return state.SkipWithError(why.c_str());
    const auto errors_before = udp_rcvbuf_errors();
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto got = pq_bacnet::discovery::discover_devices_blocking(1);
    listened += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!got) return state.SkipWithError(got.error().display().c_str());
    const auto errors_after = udp_rcvbuf_errors();
    const auto errors = errors_before && errors_after ? *errors_after - *errors_before : 0LL;
    std::fprintf(stderr, "discovery of %d: run %d found %zu, UdpRcvbufErrors +%s\n", devices, ++run, got->size(),
                 errors_before && errors_after ? std::to_string(errors).c_str() : "?");
    found += static_cast<double>(got->size());
    fewest = std::min(fewest, got->size());
    dropped += static_cast<double>(errors);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["devices_found"] = benchmark::Counter(found / runs);
  state.counters["fewest_found"] = benchmark::Counter(static_cast<double>(fewest));
  state.counters["rcvbuf_errors"] = benchmark::Counter(dropped / runs);
  state.counters["found_per_listening_s"] = benchmark::Counter(found / listened);
}
BENCHMARK_CAPTURE(BM_DiscoverDevices, hundred_in_500ms, 100, 500ms, 100)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DiscoverDevices, thousand_in_500ms, 1000, 500ms, 1000)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DiscoverDevices, thousand_in_5_bursts_in_500ms, 1000, 500ms, 5)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DiscoverDevices, thousand_at_once, 1000, 500ms, 1)
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_BrowseObjects(benchmark::State& state, pq_bacnet::testing::ObjectListDevice::Mode mode) {
  pq_bacnet::testing::ObjectListDevice device(5, pq_bacnet::testing::device_and_inputs(5, 2000), mode);
  for (auto _ : state) {
    auto got = pq_bacnet::discovery::browse_objects_blocking(device.endpoint(), 5);
    if (!got || got->size() != 2000) return state.SkipWithError("object list not read whole");
    benchmark::DoNotOptimize(got);
  }
  state.counters["objects_per_s"] =
      benchmark::Counter(2000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_BrowseObjects, segmented_2000, pq_bacnet::testing::ObjectListDevice::Mode::Segmented)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BrowseObjects, element_by_element_2000, pq_bacnet::testing::ObjectListDevice::Mode::Elements)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
