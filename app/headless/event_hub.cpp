#include "headless/event_hub.hpp"

#include <algorithm>

namespace telvane::headless {

std::optional<std::string> EventHub::Stream::next(std::chrono::milliseconds wait) {
  std::unique_lock lk(m_);
  cv_.wait_for(lk, wait, [this] { return closed_ || !pending_.empty(); });
  if (pending_.empty()) return std::nullopt;
  std::string message = std::move(pending_.front());
  pending_.pop_front();
  return message;
}

bool EventHub::Stream::closed() const {
  std::lock_guard lk(m_);
  return closed_;
}

std::shared_ptr<EventHub::Stream> EventHub::open(std::size_t max_streams) {
  auto stream = std::make_shared<Stream>();
  std::lock_guard lk(m_);
  if (streams_.size() >= max_streams) return nullptr;
  streams_.push_back(stream);
  return stream;
}

void EventHub::close(const std::shared_ptr<Stream>& stream) {
  std::lock_guard lk(m_);
  std::erase(streams_, stream);
}

void EventHub::emit(std::string_view event, const wv::Value& payload) {
  std::string message = "event: " + std::string(event) + "\ndata: " + wv::to_json_text(payload) + "\n\n";
  std::lock_guard lk(m_);
  for (const auto& s : streams_) {
    {
      std::lock_guard slk(s->m_);
      s->pending_.push_back(message);
    }
    s->cv_.notify_one();
  }
}

void EventHub::close_all() {
  std::lock_guard lk(m_);
  for (const auto& s : streams_) {
    {
      std::lock_guard slk(s->m_);
      s->closed_ = true;
    }
    s->cv_.notify_all();
  }
  streams_.clear();
}

std::size_t EventHub::streams() const {
  std::lock_guard lk(m_);
  return streams_.size();
}

}  // namespace telvane::headless
