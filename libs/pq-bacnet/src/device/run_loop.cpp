/*
 * Runs the simulated device on its own thread. Each pass drains queued commands, then runs a tick
 * if a second has gone by, then receives and answers at most one datagram. A tick regenerates the
 * points, publishes a snapshot and drops expired subscriptions. Only this thread touches
 * DeviceState. It shares the running flag and the finished flag and condition in Inner with the
 * handle. Once the loop ends, finish tears everything down in a fixed order.
 */
#include "run_loop.hpp"

#include <chrono>
#include <vector>

#include "generator.hpp"
#include "held_ports.hpp"
#include "snapshot.hpp"

namespace pq_bacnet::device {

namespace {

using namespace std::chrono_literals;

// Allocated once in the constructor and reused for every datagram received.
constexpr std::size_t kReceiveBufferSize = 1500;

class Loop {
 public:
  explicit Loop(LoopArgs args) : a_(std::move(args)), buffer_(kReceiveBufferSize) {}

  // A pass waits at most the socket's receive timeout, so a cleared running flag is seen within
  // about one wait.
  void run() {
    auto& inner = *a_.inner;
    const auto started = Clock::now();
    auto last_tick = started;
    // Boolean points start from their base value before the first snapshot; analog points keep
    // what make_points gave them.
    for (auto& p : a_.state.points) {
      if (p.is_bool) p.value = p.base;
    }
    publish();
    while (inner.running.load(std::memory_order_relaxed)) {
      take_commands();
      const auto now = Clock::now();
      // generate gets the time since start, not since the last tick: 2.3 s after start it gets
      // 2300 ms.
      if (now - last_tick >= 1s) {
        last_tick = now;
        generate(a_.state.points, std::chrono::duration_cast<std::chrono::milliseconds>(now - started));
        publish();
        a_.state.subscriptions.drop_expired(now);
      }
      serve_one();
    }
    finish();
  }

 private:
  void publish() {
    if (a_.on_snapshot) a_.on_snapshot(make_snapshot(a_.inner->device_id, a_.inner->port, a_.state.points));
  }

  // An unknown key is ignored. A known one is set, reported through on_write as a peer's write
  // would be, and published at once rather than at the next tick.
  void set_point(const std::string& key, double value) {
    SimObj* p = find_point(a_.state.points, key);
    if (!p) return;
    p->value = value;
    p->manual = true;
    if (a_.on_write) a_.on_write(key, value);
    publish();
  }

  // Drains every queued command before returning. A closed channel clears the running flag, so the
  // loop ends after the current pass.
  void take_commands() {
    Command c;
    while (true) {
      switch (a_.commands->try_receive(c)) {
        case CommandChannel::Received::Taken:
          break;
        case CommandChannel::Received::Empty:
          return;
        case CommandChannel::Received::Closed:
          a_.inner->running.store(false);
          return;
      }
      if (const auto* v = std::get_if<SetValue>(&c)) set_point(v->key, v->value);
      if (const auto* b = std::get_if<SetBool>(&c)) set_point(b->key, b->active ? 1.0 : 0.0);
    }
  }

  void serve_one() {
    auto got = a_.socket.receive(buffer_);
    if (!got || !*got) return;  // time-out or a receive error: the next pass goes on
    // Commands queued during the wait go before the datagram that ended it: a peer's write
    // that follows the page's command must not be undone by it in the next pass.
    take_commands();
    const auto& r = **got;
    const bacnet::ByteSpan datagram(buffer_.data(), r.size);
    // answer_ is overwritten with capacity kept, so one buffer serves every answer.
    const auto to = answer_datagram(a_.state, datagram, r.from, Clock::now(), a_.on_write, answer_);
    if (to) (void)a_.socket.send_to(*to, answer_);  // a failed send is not retried
  }

  // Closes the socket before the port leaves HeldPorts, so a device waiting for this port can bind
  // it. The finished flag is set under its mutex before notifying, so wait_finished cannot miss
  // it.
  void finish() {
    auto& inner = *a_.inner;
    inner.running.store(false);
    { [[maybe_unused]] auto closing = std::move(a_.socket); }
    HeldPorts::instance().remove(&inner);
    a_.commands->close_receiving();
    {
      std::lock_guard lock(inner.finished_mutex);
      inner.finished = true;
    }
    inner.finished_cv.notify_all();
  }

  LoopArgs a_;
  std::vector<std::uint8_t> buffer_;
  bacnet::Bytes answer_;  // every answer is built here
};

}  // namespace

// The Loop lives only for this call; the args are moved in and destroyed when run returns.
void run_loop(LoopArgs args) { Loop(std::move(args)).run(); }

}  // namespace pq_bacnet::device
