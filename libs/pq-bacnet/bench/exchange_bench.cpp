// Cost of one confirmed-request exchange on loopback next to a plain UDP ping-pong over the same
// socket pair; prints the ratio of the two mean times at the end.
#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <optional>
#include <thread>

#include <bacnet/udp_socket.hpp>

#include "client/client_exchange.hpp"
#include "exchange/exchange.hpp"
#include "ratio_reporter.hpp"

namespace {

using namespace std::chrono_literals;
namespace ex = pq_bacnet::exchange;
using bacnet::UdpSocket;

// Answers a Confirmed-Request with a Simple-ACK of its invoke id and echoes anything else.
class Responder {
 public:
  // Binding port 0 on loopback lets the system choose a free port, read back into endpoint_; the
  // 50 ms receive timeout makes run() recheck stop_ at least that often even when nothing arrives.
  Responder() : socket_(*UdpSocket::bind(bacnet::Endpoint::ipv4(INADDR_LOOPBACK, 0))) {
    (void)socket_.set_receive_timeout(50ms);
    endpoint_ = socket_.local_endpoint();
    thread_ = std::thread([this] { run(); });
  }
  // The worker sees stop_ only once its current receive returns, so destruction waits up to one 50
  // ms timeout before join completes.
  ~Responder() {
    stop_ = true;
    thread_.join();
  }
  const bacnet::Endpoint& endpoint() const { return endpoint_; }

 private:
  void run() {
    std::array<std::uint8_t, 1500> buf{};
    while (!stop_) {
      auto r = socket_.receive(buf);
      // A failed or timed-out receive sends nothing and loops back to the stop check.
      if (!r || !*r) continue;
      const auto n = (*r)->size;
      // The length check keeps the reads of buf[8] and buf[9] inside the received datagram;
      // shorter or non-matching datagrams fall through to the echo.
      if (n >= 10 && buf[0] == 0x81 && buf[6] == 0x02) {
        const std::array<std::uint8_t, 9> ack = {0x81, 0x0A, 0x00, 0x09, 0x01, 0x00, 0x20, buf[8], buf[9]};
        (void)socket_.send_to((*r)->from, ack);
      } else {
        (void)socket_.send_to((*r)->from, bacnet::ByteSpan(buf.data(), n));
      }
    }
  }
  UdpSocket socket_;
  bacnet::Endpoint endpoint_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// A function-local static, so the responder thread starts on the first benchmark that needs it and
// is joined at program exit; both benchmarks talk to this one socket.
Responder& responder() {
  static Responder r;
  return r;
}

// The one-second receive timeout keeps a lost answer from blocking an iteration indefinitely.
UdpSocket client_socket() {
  auto s = UdpSocket::bind_any_ipv4(0);
  (void)s->set_receive_timeout(1000ms);
  return std::move(*s);
}

const bacnet::Bytes kRequest = {0x0C, 0x00, 0x80, 0x00, 0x01, 0x19, 0x55, 0x3E, 0x44, 0x41, 0xAC, 0x00, 0x00, 0x3F};

void BM_ConfirmedExchange(benchmark::State& state) {
  auto socket = client_socket();
  const auto target = responder().endpoint();
  const ex::Request request{15, kRequest, std::nullopt, 1000ms};
  for (auto _ : state) {
    auto answer = ex::send_confirmed(pq_bacnet::client::kClientRow, socket, target, request);
    if (!answer) state.SkipWithError(answer.error().display().c_str());
    benchmark::DoNotOptimize(answer);
  }
}
BENCHMARK(BM_ConfirmedExchange)->MinTime(1.0);

void BM_UdpPingPong(benchmark::State& state) {
  auto socket = client_socket();
  const auto target = responder().endpoint();
  const auto frame = *ex::build_request_frame(0, 15, kRequest);
  bacnet::Bytes ping(frame.size(), 0x55);  // same size, not a request: echoed as it is
  std::array<std::uint8_t, 1500> buf{};
  // One send and one receive per iteration, the same single round trip the confirmed exchange
  // makes.
  for (auto _ : state) {
    (void)socket.send_to(target, ping);
    auto r = socket.receive(buf);
    if (!r || !*r) state.SkipWithError("no echo");
    benchmark::DoNotOptimize(r);
  }
}
BENCHMARK(BM_UdpPingPong)->MinTime(1.0);

// Printed after all runs only when both benchmarks ran and the ping-pong mean is above zero.
const pq_bacnet::bench::RatioRegistration kExchangeRatio(
    {"BM_ConfirmedExchange", "BM_UdpPingPong",
     [](const benchmark::BenchmarkReporter::Run& run) -> std::optional<double> { return run.GetAdjustedRealTime(); },
     "confirmed exchange / UDP ping-pong"});

}  // namespace
