#include "run_loop.hpp"

#include <netinet/in.h>

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "generator.hpp"
#include "held_ports.hpp"
#include "snapshot.hpp"

namespace pq_bacnet::device {

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kReceiveBufferSize = 1500;

// The device's socket is IPv4, so every source is.
bacnet::BipAddress bip_of(const bacnet::Endpoint& e) {
  sockaddr_in in{};
  std::memcpy(&in, &e.storage, sizeof in);
  bacnet::BipAddress a;
  std::memcpy(a.ip.data(), &in.sin_addr.s_addr, 4);
  a.port = ntohs(in.sin_port);
  return a;
}

bacnet::Endpoint endpoint_of(const bacnet::BipAddress& a) {
  const std::uint32_t host = (std::uint32_t{a.ip[0]} << 24) | (std::uint32_t{a.ip[1]} << 16) |
                             (std::uint32_t{a.ip[2]} << 8) | std::uint32_t{a.ip[3]};
  return bacnet::Endpoint::ipv4(host, a.port);
}

class Loop {
 public:
  explicit Loop(LoopArgs args) : a_(std::move(args)), buffer_(kReceiveBufferSize) {}

  void run() {
    auto& inner = *a_.inner;
    const auto started = Clock::now();
    auto last_tick = started;
    for (auto& p : a_.state.points) {
      if (p.is_bool) p.value = p.base;
    }
    publish();
    while (inner.running.load(std::memory_order_relaxed)) {
      take_commands();
      const auto now = Clock::now();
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

  void set_point(const std::string& key, double value) {
    SimObj* p = find_point(a_.state.points, key);
    if (!p) return;
    p->value = value;
    p->manual = true;
    if (a_.on_write) a_.on_write(key, value);
    publish();
  }

  void take_commands() {
    Command c;
    while (true) {
      switch (a_.commands->try_receive(c)) {
        case CommandChannel::Received::Taken: break;
        case CommandChannel::Received::Empty: return;
        case CommandChannel::Received::Closed: a_.inner->running.store(false); return;
      }
      if (const auto* v = std::get_if<SetValue>(&c)) set_point(v->key, v->value);
      if (const auto* b = std::get_if<SetBool>(&c)) set_point(b->key, b->active ? 1.0 : 0.0);
    }
  }

  void serve_one() {
    auto got = a_.socket.receive(buffer_);
    if (!got || !*got) return;  // time-out or a receive error: the next pass goes on
    const auto& r = **got;
    if (r.from.storage.ss_family != AF_INET) return;
    const bacnet::ByteSpan datagram(buffer_.data(), r.size);
    auto reply = handle_datagram(a_.state, datagram, bip_of(r.from), Clock::now(), a_.on_write);
    if (reply) (void)a_.socket.send_to(endpoint_of(reply->to), reply->datagram);
  }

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
};

}  // namespace

void run_loop(LoopArgs args) { Loop(std::move(args)).run(); }

}  // namespace pq_bacnet::device
