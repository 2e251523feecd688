// Discovery with 100 devices answering inside a test-made network namespace, and the object
// list of 2,000 objects read through a segmented answer and element by element.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <optional>

#include "iam_responder.hpp"
#include "netns.hpp"
#include "object_list_device.hpp"
#include "pq_bacnet/discovery.hpp"

namespace {

using namespace std::chrono_literals;
using pq_bacnet::testing::netns::PeerNamespace;

constexpr int kDevices = 100;

// At start-up, before main and so before any thread: discovery broadcasts only inside this
// process's own namespace. The program's other benchmarks, on loopback, then run in it as well.
std::optional<std::string> isolate_for_discovery() {
  auto isolated = pq_bacnet::testing::netns::isolate_process();
  if (isolated) return std::nullopt;
  std::fprintf(stderr, "discovery benchmark skipped: %s\n", isolated.error().c_str());
  return isolated.error();
}
const std::optional<std::string> g_isolation_failure = isolate_for_discovery();

void BM_DiscoverHundredDevices(benchmark::State& state) {
  if (g_isolation_failure) return state.SkipWithError(("no private namespace: " + *g_isolation_failure).c_str());
  auto ns = PeerNamespace::create(kDevices);
  if (!ns) return state.SkipWithError(ns.error().c_str());
  std::vector<pq_bacnet::testing::FakeIAm> devices;
  for (int i = 0; i < kDevices; ++i)
    devices.push_back({PeerNamespace::peer_address(i), static_cast<std::uint32_t>(1000 + i), 0,
                       std::chrono::milliseconds(i * 5), {}});  // answers spread over half a second
  double found = 0, listened = 0;
  for (auto _ : state) {
    state.PauseTiming();
    pq_bacnet::testing::IAmResponder responder(*ns, devices);
    if (auto why = responder.wait_ready(); !why.empty()) return state.SkipWithError(why.c_str());
    state.ResumeTiming();
    const auto start = std::chrono::steady_clock::now();
    auto got = pq_bacnet::discovery::discover_devices_blocking(1);
    listened += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!got) return state.SkipWithError(got.error().display().c_str());
    if (got->size() != kDevices) return state.SkipWithError(("found only " + std::to_string(got->size())).c_str());
    found += static_cast<double>(got->size());
  }
  state.counters["devices_found"] = benchmark::Counter(found / static_cast<double>(state.iterations()));
  state.counters["found_per_listening_s"] = benchmark::Counter(found / listened);
}
BENCHMARK(BM_DiscoverHundredDevices)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BrowseObjects(benchmark::State& state, pq_bacnet::testing::ObjectListDevice::Mode mode) {
  pq_bacnet::testing::ObjectListDevice device(5, pq_bacnet::testing::device_and_inputs(5, 2000), mode);
  for (auto _ : state) {
    auto got = pq_bacnet::discovery::browse_objects_blocking(device.endpoint(), 5);
    if (!got || got->size() != 2000) return state.SkipWithError("object list not read whole");
    benchmark::DoNotOptimize(got);
  }
  state.counters["objects_per_s"] = benchmark::Counter(2000.0 * static_cast<double>(state.iterations()),
                                                       benchmark::Counter::kIsRate);
}
BENCHMARK_CAPTURE(BM_BrowseObjects, segmented_2000, pq_bacnet::testing::ObjectListDevice::Mode::Segmented)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_BrowseObjects, element_by_element_2000, pq_bacnet::testing::ObjectListDevice::Mode::Elements)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
