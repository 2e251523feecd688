// COV notifications through the listener (receive, filter, parse, hand over as the event's JSON
// value) next to a bare receive loop on the same kind of socket, each draining the same
// datagrams; prints the ratio of the two times per datagram at the end (the goal: within 2x of
// the bare receive). A third run also writes the value as text, the host's share of an event.
//
// Both receivers run on a thread of their own on loopback behind a gate: with the receiver held,
// a window of datagrams is queued in its socket (not timed), then the gate opens and the time
// until the receiver has taken them all is measured.
#include <benchmark/benchmark.h>

#include <netinet/in.h>

#include <time.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include <bacnet/apdu.hpp>
#include <bacnet/bvlc.hpp>
#include <bacnet/npdu.hpp>
#include <bacnet/services/cov.hpp>
#include <bacnet/udp_socket.hpp>
#include <nlohmann/json.hpp>
#include <rt/fifo_mutex.hpp>

#include "codec_frames.hpp"
#include "cov/listener.hpp"
#include "ratio_reporter.hpp"

namespace {

using namespace std::chrono_literals;
using bacnet::UdpSocket;
namespace cov = pq_bacnet::cov;

constexpr int kWindow = 64;  // well within a socket's receive buffer
constexpr std::uint32_t kProcess = 7;

UdpSocket loopback_socket() {
  auto s = UdpSocket::bind(bacnet::Endpoint::ipv4(INADDR_LOOPBACK, 0));
  if (!s) std::abort();
  return std::move(*s);
}

// Present_Value REAL and Status_Flags of Analog Value 1, as a device sends them.
bacnet::Bytes notification() {
  const bacnet::CovNotification n{kProcess,
                                  {bacnet::object_type::device, 100},
                                  {bacnet::object_type::analog_value, 1},
                                  3600,
                                  {{85, {}, {bacnet::Value{21.5f}}, {}},
                                   {111, {}, {bacnet::Value{bacnet::BitString{{false, false, false, false}}}}, {}}}};
  bacnet::Bytes p;
  (void)bacnet::encode_npdu(p, bacnet::Npdu{});
  bacnet::encode_unconfirmed_request(p, bacnet::unconfirmed_service::unconfirmed_cov_notification,
                                     *bacnet::encode_cov_notification(n));
  return *bacnet::encode_bvlc(bacnet::BvlcFunction::OriginalUnicastNpdu, p);
}

// How many datagrams the receiver may take; it waits at the gate once it has taken them.
class Gate {
 public:
  explicit Gate(std::uint64_t allowed) : allowed_(allowed) {}
  // Receiver: waits until it may take one more; false once stopped.
  bool pass() {
    std::unique_lock lock(m_);
    open_.wait(lock, [&] { return stopped_ || taken_ < allowed_; });
    return !stopped_;
  }
  void took() {
    std::lock_guard lock(m_);
    if (++taken_ >= allowed_) drained_.notify_all();
  }
  // Sender: lets `n` more through and waits (bounded) until they are taken.
  bool let_through(std::uint64_t n) {
    std::unique_lock lock(m_);
    allowed_ += n;
    open_.notify_all();
    return drained_.wait_for(lock, 5s, [&] { return taken_ >= allowed_; });
  }
  void stop() {
    std::lock_guard lock(m_);
    stopped_ = true;
    open_.notify_all();
  }

 private:
  std::mutex m_;
  std::condition_variable open_, drained_;
  std::uint64_t allowed_ = 0;
  std::uint64_t taken_ = 0;
  bool stopped_ = false;
};

// CPU time of the calling thread.
std::chrono::nanoseconds thread_cpu() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

void drain_windows(benchmark::State& state, UdpSocket& device, const bacnet::Endpoint& to, Gate& gate) {
  const auto datagram = notification();
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < kWindow; ++i) (void)device.send_to(to, datagram);
    state.ResumeTiming();
    if (!gate.let_through(kWindow)) {
      state.SkipWithError("datagrams lost");
      break;
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWindow);
}

void BM_BareReceive(benchmark::State& state) {
  auto device = loopback_socket();
  auto receiver = loopback_socket();
  (void)receiver.set_receive_timeout(250ms);
  const auto to = receiver.local_endpoint();
  Gate gate(0);
  std::chrono::nanoseconds cpu{};
  std::uint64_t taken = 0;
  std::thread thread([&] {
    const auto start = thread_cpu();
    std::array<std::uint8_t, 1500> buffer{};
    while (gate.pass()) {
      auto got = receiver.receive(buffer);
      if (got && *got) {
        ++taken;
        gate.took();
      }
    }
    cpu = thread_cpu() - start;
  });
  drain_windows(state, device, to, gate);
  gate.stop();
  thread.join();
  state.counters["receiver_cpu_ns"] =
      static_cast<double>(cpu.count()) / static_cast<double>(std::max<std::uint64_t>(taken, 1));
}
BENCHMARK(BM_BareReceive)->MinTime(1.0)->UseRealTime();

// `as_text`: the emission also writes the JSON text, as the host does when it sends the event.
void listener_windows(benchmark::State& state, bool as_text) {
  auto device = loopback_socket();
  auto listener = loopback_socket();
  const auto to = listener.local_endpoint();
  // As the application holds them: tried once per pass, never waited on.
  rt::FifoMutex<std::optional<bacnet::Endpoint>> target(device.local_endpoint());
  rt::FifoMutex<std::vector<cov::CovSubscriptionInfo>> wanted(
      std::vector<cov::CovSubscriptionInfo>{{kProcess, "analogValue", 1, 3600, false, true}});
  Gate gate(1);  // the first pass sends the subscription
  std::size_t json_size = 0;

  cov::ListenerHooks hooks;
  hooks.keep_running = [&] { return gate.pass(); };
  hooks.try_target = [&]() -> std::optional<bacnet::Endpoint> {
    auto held = target.try_lock();
    if (!held || !**held) return std::nullopt;
    return **held;
  };
  hooks.try_wanted = [&]() -> std::optional<std::vector<cov::CovSubscriptionInfo>> {
    auto held = wanted.try_lock();
    if (!held) return std::nullopt;
    return **held;
  };
  std::uint64_t taken = 0;
  hooks.emit = [&](cov::CovNotification n) {
    auto value = cov::to_json(n);
    json_size = as_text ? value.dump().size() : value.size();
    ++taken;
    gate.took();
  };
  std::chrono::nanoseconds cpu{};
  std::thread thread([&] {
    const auto start = thread_cpu();
    cov::listen_on(std::move(listener), hooks);
    cpu = thread_cpu() - start;
  });
  std::array<std::uint8_t, 1500> buffer{};
  (void)device.set_receive_timeout(2s);
  if (auto got = device.receive(buffer); !got || !*got) state.SkipWithError("no subscription");
  // One notification uses up the first pass's allowance; from here the listener waits at the gate.
  (void)device.send_to(to, notification());
  if (!gate.let_through(0)) state.SkipWithError("first notification lost");
  drain_windows(state, device, to, gate);
  gate.stop();
  thread.join();
  benchmark::DoNotOptimize(json_size);
  state.counters["receiver_cpu_ns"] =
      static_cast<double>(cpu.count()) / static_cast<double>(std::max<std::uint64_t>(taken, 1));
}
void BM_ListenerParseAndEmit(benchmark::State& state) { listener_windows(state, false); }
BENCHMARK(BM_ListenerParseAndEmit)->MinTime(1.0)->UseRealTime();

void BM_ListenerParseEmitAsText(benchmark::State& state) { listener_windows(state, true); }
BENCHMARK(BM_ListenerParseEmitAsText)->MinTime(1.0)->UseRealTime();

// The walk alone, on the codec benchmark's notification (DecodeCovNotification there).
void BM_ParseCovNotification(benchmark::State& state) {
  const auto data = bacnet::bench::cov_notification();
  for (auto _ : state) {
    auto n = cov::parse_cov_notification(data);
    benchmark::DoNotOptimize(n);
  }
}
BENCHMARK(BM_ParseCovNotification);

const pq_bacnet::bench::RatioRegistration kListenerRatio(
    {"BM_ListenerParseAndEmit", "BM_BareReceive",
     [](const benchmark::BenchmarkReporter::Run& run) -> std::optional<double> { return run.GetAdjustedRealTime(); },
     "listener parse and emit / bare receive, time per datagram"});

}  // namespace
