/*
 * Formats each event once into a shared message and queues it on every open stream, whose reader
 * pulls it with next(). The hub's lock is held while streams are pushed to or closed, so a
 * stream's lock is only ever taken inside the hub's, never the other way round. A stream that is
 * full or closed leaves the hub on the next emit.
 */
#include "headless/event_hub.hpp"

#include <algorithm>

namespace telvane::headless {

EventHub::Message EventHub::Stream::next(std::chrono::milliseconds wait) {
  std::unique_lock lk(m_);
  cv_.wait_for(lk, wait, [this] { return closed_ || !pending_.empty(); });
  // close() empties the queue, so an empty queue here means the wait timed out or the stream was
  // closed.
  if (pending_.empty()) return nullptr;
  Message message = std::move(pending_.front());
  pending_.pop_front();
  pending_bytes_ -= message->size();
  return message;
}

bool EventHub::Stream::closed() const {
  std::lock_guard lk(m_);
  return closed_;
}

std::size_t EventHub::Stream::queued() const {
  std::lock_guard lk(m_);
  return pending_.size();
}

bool EventHub::Stream::push(const Message& message) {
  std::unique_lock lk(m_);
  if (closed_) return false;
  // The byte cap only applies when something is already queued, so a 2 MiB message still reaches
  // an empty stream.
  if (pending_.size() >= kMaxQueuedEvents ||
      (!pending_.empty() && pending_bytes_ + message->size() > kMaxQueuedBytes)) {
    // close() takes m_ itself, so the lock must be released first.
    lk.unlock();
    close();
    return false;
  }
  pending_.push_back(message);
  pending_bytes_ += message->size();
  lk.unlock();
  cv_.notify_one();
  return true;
}

void EventHub::Stream::close() {
  // The dropped messages are freed here, after the lock is released.
  std::deque<Message> dropped;
  {
    std::lock_guard lk(m_);
    closed_ = true;
    dropped.swap(pending_);
    pending_bytes_ = 0;
  }
  cv_.notify_all();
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
  const auto message = std::make_shared<const std::string>("event: " + std::string(event) +
                                                           "\ndata: " + wv::to_json_text(payload) + "\n\n");
  std::lock_guard lk(m_);
  // A stream whose push fails is already closed, so it is removed from the hub.
  std::erase_if(streams_, [&](const std::shared_ptr<Stream>& s) { return !s->push(message); });
}

void EventHub::close_all() {
  std::lock_guard lk(m_);
  for (const auto& s : streams_) s->close();
  streams_.clear();
}

std::size_t EventHub::streams() const {
  std::lock_guard lk(m_);
  return streams_.size();
}

}  // namespace telvane::headless
