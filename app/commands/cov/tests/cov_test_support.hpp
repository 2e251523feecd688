// What the COV command tests share: a stand-in for the application that records events, and two
// small checks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <bacnet/bvlc.hpp>
#include <bacnet/udp_socket.hpp>
#include <wv/host.hpp>
#include <wv/json.hpp>

namespace telvane::testing {

// Keeps every event's name and JSON text (key order as sent); has no windows.

class EventRecorder final : public wv::Host {
 public:
  void emit(std::string_view event, const wv::Value& payload) override {
    std::lock_guard lock(m_);
    events_.push_back({std::string(event), payload.dump()});
    cv_.notify_all();
  }
  tv::Expected<void, std::string> create_window(const wv::WindowConfig&) override {
    return tv::unexpected(std::string("no windows here"));
  }
  bool has_window(std::string_view) override { return false; }
  bool focus_window(std::string_view) override { return false; }
  void close_window(std::string_view) override {}

  struct Event {
    std::string name;
    std::string json;
  };
  // Waits (bounded) until at least `n` events were sent; all sent so far.
  std::vector<Event> wait_for(std::size_t n, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
    std::unique_lock lock(m_);
    cv_.wait_for(lock, limit, [&] { return events_.size() >= n; });
    return events_;
  }
  // Waits (bounded) for `n` events, then a while longer for any that should not come; all sent.
  std::vector<Event> settled(std::size_t n) {
    wait_for(n);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return wait_for(0, std::chrono::milliseconds(0));
  }
  std::size_t count() {
    std::lock_guard lock(m_);
    return events_.size();
  }

 protected:
  std::shared_ptr<void> state_of(std::type_index) const override { return nullptr; }

 private:
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<Event> events_;
};

// The event's JSON with its timestamp, which no test can know, set to 0.
inline std::string without_timestamp(const std::string& json) {
  auto j = nlohmann::ordered_json::parse(json);
  j["timestamp"] = 0;
  return j.dump();
}

// Waits (bounded) until 0.0.0.0:47808 can be bound again, that is until no listener holds it.
inline bool standard_port_freed(std::chrono::milliseconds limit = std::chrono::seconds(1)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (bacnet::UdpSocket::bind_any_ipv4(bacnet::kBacnetIpPort)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

}  // namespace telvane::testing
