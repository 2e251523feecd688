// Fans events out to every open Server-Sent Events stream.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <wv/json.hpp>

namespace telvane::headless {

// A stream whose reader falls this far behind is closed and its queue dropped at once: a
// stalled reader must not hold the host's memory. An event larger than the byte cap still
// reaches a stream that has nothing queued.
inline constexpr std::size_t kMaxQueuedEvents = 1000;
inline constexpr std::size_t kMaxQueuedBytes = std::size_t{1} << 20;

class EventHub {
 public:
  // One formatted message, shared by every stream it was queued on.
  using Message = std::shared_ptr<const std::string>;

  class Stream {
   public:
    // The next message, or none when `wait` passed without one or the stream was closed.
    Message next(std::chrono::milliseconds wait);
    // By the hub's shutdown, or because its queue went over the cap.
    bool closed() const;
    std::size_t queued() const;

   private:
    friend class EventHub;
    // False, with the stream closed and its queue dropped, when `message` puts it over the cap.
    bool push(const Message& message);
    void close();

    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Message> pending_;
    std::size_t pending_bytes_ = 0;
    bool closed_ = false;
  };

  // A new stream, or none when `max_streams` are open already.
  std::shared_ptr<Stream> open(std::size_t max_streams);
  void close(const std::shared_ptr<Stream>& stream);
  // Every stream receives "event: NAME\ndata: JSON\n\n"; a stream it puts over the cap is
  // closed and leaves the hub.
  void emit(std::string_view event, const wv::Value& payload);
  // Wakes and ends every stream (server shutdown).
  void close_all();
  std::size_t streams() const;

 private:
  mutable std::mutex m_;
  std::vector<std::shared_ptr<Stream>> streams_;
};

}  // namespace telvane::headless
