// Fans events out to every open Server-Sent Events stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <wv/json.hpp>

namespace telvane::headless {

class EventHub {
 public:
  class Stream {
   public:
    // The next formatted message, or nothing when `wait` passed without one or the hub closed.
    std::optional<std::string> next(std::chrono::milliseconds wait);
    bool closed() const;

   private:
    friend class EventHub;
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::string> pending_;
    bool closed_ = false;
  };

  // A new stream, or none when `max_streams` are open already.
  std::shared_ptr<Stream> open(std::size_t max_streams);
  void close(const std::shared_ptr<Stream>& stream);
  // Every stream receives "event: NAME\ndata: JSON\n\n".
  void emit(std::string_view event, const wv::Value& payload);
  // Wakes and ends every stream (server shutdown).
  void close_all();
  std::size_t streams() const;

 private:
  mutable std::mutex m_;
  std::vector<std::shared_ptr<Stream>> streams_;
};

// JSON text that never throws on odd bytes in strings (device names come off the network).

}  // namespace telvane::headless
