// ReadProperty and ReadPropertyMultiple (50 properties of 10 points) answers per second from the
// simulated device with 8 requests in flight, next to a bare UDP echo server driven by the same
// load generator on the same path (0.0.0.0, asked on 127.0.0.1); prints the ratios of the rates
// at the end. Goal: at least 0.8 for ReadProperty.
#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <array>
#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <bacnet/property.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_property_multiple.hpp>
#include <bacnet/udp_socket.hpp>

#include "device/server.hpp"
#include "exchange/exchange.hpp"
#include "pq_bacnet/device.hpp"
#include "ratio_reporter.hpp"

namespace {

using namespace std::chrono_literals;
using bacnet::UdpSocket;

constexpr int kInFlight = 8;
constexpr std::uint32_t kPoints = 10;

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

// Analog inputs 1..10, each with Units.
pq_bacnet::device::SimDevice& sim_device() {
  static auto d = [] {
    std::vector<pq_bacnet::device::SimPointDef> points;
    for (std::uint32_t i = 1; i <= kPoints; ++i) {
      pq_bacnet::device::SimPointDef p;
      // Appended, not "p" + std::to_string(i): GCC 12 warns falsely (-Wrestrict) on that at -O3.
      p.key = "p";
      p.key += std::to_string(i);
      p.label = "Supply temperature " + std::to_string(i);
      p.object_type = "analogInput";
      p.object_instance = i;
      p.base = 21.5;
      p.unit = "°C";
      points.push_back(std::move(p));
    }
    return std::move(*pq_bacnet::device::start(100, 0, 0, std::move(points), nullptr, nullptr));
  }();
  return d;
}

EchoServer& echo() {
  static EchoServer e;
  return e;
}

const bacnet::Bytes& read_property_frame() {
  static const auto frame = *pq_bacnet::exchange::build_request_frame(
      1, bacnet::confirmed_service::read_property, *bacnet::encode_read_property_request({{0, 1}, 85, std::nullopt}));
  return frame;
}

// Five properties of each point, an explorer's poll of a page of points.
const bacnet::Bytes& read_property_multiple_frame() {
  static const auto frame = [] {
    namespace prop = bacnet::property;
    std::vector<bacnet::ReadAccessSpecification> specs;
    for (std::uint32_t i = 1; i <= kPoints; ++i)
      specs.push_back({{0, i},
                       {{prop::present_value, {}},
                        {prop::status_flags, {}},
                        {prop::units, {}},
                        {prop::object_name, {}},
                        {prop::out_of_service, {}}}});
    return *pq_bacnet::exchange::build_request_frame(1, bacnet::confirmed_service::read_property_multiple,
                                                     *bacnet::encode_read_property_multiple_request(specs));
  }();
  return frame;
}

// One iteration is one answer; every answer sends the next request, so kInFlight stay out.
void drive(benchmark::State& state, std::uint16_t port, const bacnet::Bytes& frame) {
  auto socket = *UdpSocket::bind_any_ipv4(0);
  (void)socket.set_receive_timeout(200ms);
  const auto target = bacnet::Endpoint::ipv4(INADDR_LOOPBACK, port);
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

void BM_SimDeviceReadProperty(benchmark::State& state) { drive(state, sim_device().port(), read_property_frame()); }
BENCHMARK(BM_SimDeviceReadProperty)->MinTime(2.0)->UseRealTime();

void BM_SimDeviceReadPropertyMultiple50(benchmark::State& state) {
  drive(state, sim_device().port(), read_property_multiple_frame());
}
BENCHMARK(BM_SimDeviceReadPropertyMultiple50)->MinTime(2.0)->UseRealTime();

void BM_UdpEcho(benchmark::State& state) { drive(state, echo().port(), read_property_frame()); }
BENCHMARK(BM_UdpEcho)->MinTime(2.0)->UseRealTime();

// One ReadProperty answered without sockets, from a peer at an ephemeral port (0) and from one at
// the device's own port (1), as other devices send; both take the host's addresses as last read.
void BM_SimDeviceAnswerByPeerPort(benchmark::State& state) {
  constexpr std::uint16_t kDevicePort = 47808;
  std::vector<pq_bacnet::device::SimPointDef> defs(1);
  defs[0].key = "p1";
  defs[0].label = "Supply temperature";
  defs[0].object_type = "analogInput";
  defs[0].object_instance = 1;
  pq_bacnet::device::DeviceState device{{100, 0}, pq_bacnet::device::make_points(defs), {}, kDevicePort};
  const auto peer = bacnet::Endpoint::ipv4(0x0AFA0002, state.range(0) ? kDevicePort : 50000);
  bacnet::Bytes out;
  for (auto _ : state) {
    auto to = pq_bacnet::device::answer_datagram(device, read_property_frame(), peer, pq_bacnet::device::Clock::now(),
                                                 nullptr, out);
    benchmark::DoNotOptimize(to);
  }
}
BENCHMARK(BM_SimDeviceAnswerByPeerPort)->Arg(0)->Arg(1);

std::optional<double> answers_per_second(const benchmark::BenchmarkReporter::Run& run) {
  const auto it = run.counters.find("items_per_second");
  if (it == run.counters.end()) return std::nullopt;
  return it->second.value;
}

const pq_bacnet::bench::RatioRegistration kSimDeviceRatio(
    {"BM_SimDeviceReadProperty", "BM_UdpEcho", answers_per_second,
     "simulated device / UDP echo, answers per second (goal: at least 0.80)"});
const pq_bacnet::bench::RatioRegistration kSimDeviceRpmRatio(
    {"BM_SimDeviceReadPropertyMultiple50", "BM_UdpEcho", answers_per_second,
     "simulated device, ReadPropertyMultiple of 50 / UDP echo, answers per second"});

}  // namespace
