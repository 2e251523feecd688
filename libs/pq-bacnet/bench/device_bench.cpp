// ReadProperty answers per second from the simulated device with 8 requests in flight, next to
// a bare UDP echo server driven by the same load generator on the same path (0.0.0.0, asked on
// 127.0.0.1); prints the ratio of the two rates at the end. Goal: at least 0.8.
#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <optional>
#include <thread>

#include <bacnet/services/read_property.hpp>
#include <bacnet/udp_socket.hpp>

#include "pq_bacnet/device.hpp"
#include "exchange/exchange.hpp"
#include "ratio_reporter.hpp"

namespace {

using namespace std::chrono_literals;
using bacnet::UdpSocket;

constexpr int kInFlight = 8;

// Sends every datagram back as it came.
class EchoServer {
 public:
  EchoServer() : socket_(*UdpSocket::bind_any_ipv4(0)) {
    (void)socket_.set_receive_timeout(50ms);
    thread_ = std::thread([this] { run(); });
  }
  ~EchoServer() {
    stop_ = true;
    thread_.join();
  }
  std::uint16_t port() const { return socket_.local_port(); }

 private:
  void run() {
    std::array<std::uint8_t, 1500> buf{};
    while (!stop_) {
      auto r = socket_.receive(buf);
      if (!r || !*r) continue;
      (void)socket_.send_to((*r)->from, bacnet::ByteSpan(buf.data(), (*r)->size));
    }
  }
  UdpSocket socket_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

pq_bacnet::device::SimDevice& sim_device() {
  static auto d = [] {
    pq_bacnet::device::SimPointDef sat;
    sat.key = "sat";
    sat.label = "Supply temperature";
    sat.object_type = "analogInput";
    sat.object_instance = 1;
    sat.base = 21.5;
    return std::move(*pq_bacnet::device::start(100, 0, 0, {sat}, nullptr, nullptr));
  }();
  return d;
}

EchoServer& echo() {
  static EchoServer e;
  return e;
}

const bacnet::Bytes& read_property_frame() {
  static const auto frame = *pq_bacnet::exchange::build_request_frame(
      1, bacnet::confirmed_service::read_property,
      *bacnet::encode_read_property_request({{0, 1}, 85, std::nullopt}));
  return frame;
}

// One iteration is one answer; every answer sends the next request, so kInFlight stay out.
void drive(benchmark::State& state, std::uint16_t port) {
  auto socket = *UdpSocket::bind_any_ipv4(0);
  (void)socket.set_receive_timeout(200ms);
  const auto target = bacnet::Endpoint::ipv4(INADDR_LOOPBACK, port);
  const auto& frame = read_property_frame();
  std::array<std::uint8_t, 1500> buf{};
  for (int i = 0; i < kInFlight; ++i) (void)socket.send_to(target, frame);
  for (auto _ : state) {
    auto r = socket.receive(buf);
    if (!r || !*r) state.SkipWithError("no answer within 200 ms");  // lost: replace it below
    (void)socket.send_to(target, frame);
  }
  state.SetItemsProcessed(state.iterations());
  // Drain what is still out so the next run starts clean.
  (void)socket.set_receive_timeout(20ms);
  for (int i = 0; i < kInFlight * 2; ++i) {
    auto r = socket.receive(buf);
    if (!r || !*r) break;
  }
}

void BM_SimDeviceReadProperty(benchmark::State& state) { drive(state, sim_device().port()); }
BENCHMARK(BM_SimDeviceReadProperty)->MinTime(2.0)->UseRealTime();

void BM_UdpEcho(benchmark::State& state) { drive(state, echo().port()); }
BENCHMARK(BM_UdpEcho)->MinTime(2.0)->UseRealTime();

const pq_bacnet::bench::RatioRegistration kSimDeviceRatio({
    "BM_SimDeviceReadProperty", "BM_UdpEcho",
    [](const benchmark::BenchmarkReporter::Run& run) -> std::optional<double> {
      const auto it = run.counters.find("items_per_second");
      if (it == run.counters.end()) return std::nullopt;
      return it->second.value;
    },
    "simulated device / UDP echo, answers per second (goal: at least 0.80)"});

}  // namespace
