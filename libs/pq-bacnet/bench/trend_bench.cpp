// A trend log of 1,000 records read as the trend-log dialog reads it (pages of 60, from the
// newest backwards) from the peer device tests/peer/history_device.js: by read_trend_log_blocking,
// and by @bacnet-js/client's own client (tests/peer/trend_reader.js) against the same device.
// Prints the ratio of the two mean times at the end. Needs node and tests/peer installed.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include <bacnet/udp_socket.hpp>

#include "codec_frames.hpp"
#include "fake_device.hpp"
#include "peer_process.hpp"
#include "pq_bacnet/trend.hpp"
#include "ratio_reporter.hpp"

namespace {

using pq_bacnet::testing::PeerProcess;
constexpr int kRecords = 1000;
constexpr int kPage = 60;

// Started once, on first use, for every benchmark of the run.
struct HistoryDevice {
  HistoryDevice() {
    if (!std::filesystem::exists(std::string(TV_PEER_DIR) + "/node_modules/@bacnet-js/client")) return;
    process.emplace(std::string(TV_PEER_DIR) + "/history_device.js",
                    std::vector<std::string>{"--port", std::to_string(port), "--records", std::to_string(kRecords),
                                             "--lifetime", "600"});
    ready = process->wait_ready();
  }
  std::uint16_t port = pq_bacnet::testing::free_loopback_port();
  std::optional<PeerProcess> process;
  bool ready = false;
};

HistoryDevice& history_device() {
  static HistoryDevice d;
  return d;
}

void BM_TrendLogPages(benchmark::State& state) {
  auto& d = history_device();
  if (!d.ready) return state.SkipWithError("the peer device did not start (node, tests/peer)");
  auto socket = bacnet::UdpSocket::bind_any_ipv4(0);
  const auto target = pq_bacnet::testing::loopback(d.port);
  for (auto _ : state) {
    std::size_t records = 0;
    for (int index = kRecords; index >= 1; index -= kPage) {
      auto page =
          pq_bacnet::trend::read_trend_log_blocking(*socket, target, 1, static_cast<std::uint32_t>(index), -kPage);
      if (!page) return state.SkipWithError(page.error().display().c_str());
      records += page->records.size();
    }
    if (records != kRecords) return state.SkipWithError("records missing");
  }
}
BENCHMARK(BM_TrendLogPages)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The peer library's client times each round itself, so that starting node is not counted.
void BM_TrendLogPagesPeerClient(benchmark::State& state) {
  auto& d = history_device();
  if (!d.ready) return state.SkipWithError("the peer device did not start (node, tests/peer)");
  const auto rounds = static_cast<int>(state.max_iterations);
  PeerProcess reader(
      std::string(TV_PEER_DIR) + "/trend_reader.js",
      {"--port", std::to_string(pq_bacnet::testing::free_loopback_port()), "--device-port", std::to_string(d.port),
       "--records", std::to_string(kRecords), "--page", std::to_string(kPage), "--rounds", std::to_string(rounds)});
  for (auto _ : state) {
    const auto line = reader.read_line(std::chrono::seconds(60));
    std::istringstream words(line.value_or(""));
    std::string word;
    double nanoseconds = 0;
    int records = 0;
    if (!(words >> word >> nanoseconds >> records) || word != "ROUND" || records != kRecords)
      return state.SkipWithError(("unexpected peer output: " + line.value_or("(none)")).c_str());
    state.SetIterationTime(nanoseconds / 1e9);
  }
}
BENCHMARK(BM_TrendLogPagesPeerClient)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(20);

// One page of 60 records without the network: the answer walk on the codec benchmark's
// ReadRange-ACK (DecodeReadRangeAck60 there), and the JSON text the command answers with.
void BM_ParseReadRangeAnswer60(benchmark::State& state) {
  const auto answer = bacnet::bench::read_range_ack_60();
  for (auto _ : state) {
    auto data = pq_bacnet::trend::parse_read_range_answer(1, answer);
    benchmark::DoNotOptimize(data);
  }
}
BENCHMARK(BM_ParseReadRangeAnswer60);

void BM_TrendPageJson(benchmark::State& state) {
  const auto data = pq_bacnet::trend::parse_read_range_answer(1, bacnet::bench::read_range_ack_60());
  if (data.records.size() != kPage) return state.SkipWithError("records missing");
  for (auto _ : state) {
    auto text = pq_bacnet::trend::json_text(data);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_TrendPageJson);

const pq_bacnet::bench::RatioRegistration kTrendLogRatio(
    {"BM_TrendLogPages", "BM_TrendLogPagesPeerClient",
     [](const benchmark::BenchmarkReporter::Run& run) -> std::optional<double> { return run.GetAdjustedRealTime(); },
     "1,000 records in pages of 60, ours / peer client"});

}  // namespace
