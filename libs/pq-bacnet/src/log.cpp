/*
 * Keeps one process-wide log sink, replaced under a mutex; an empty Sink stores null, so later
 * writes are dropped.
 */
#include "pq_bacnet/log.hpp"

#include <memory>
#include <mutex>
#include <utility>

namespace pq_bacnet::log {

namespace {

std::mutex sink_mutex;
std::shared_ptr<const Sink> current_sink;

}  // namespace

void set_sink(Sink sink) {
  auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
  std::lock_guard lock(sink_mutex);
  current_sink = std::move(next);
}

void write(Level level, std::string_view message) {
  std::shared_ptr<const Sink> sink;
  {
    std::lock_guard lock(sink_mutex);
    // Only the pointer copy is locked and the call runs outside the lock, so a slow sink blocks no
    // one and a replaced sink lives until its call returns.
    sink = current_sink;
  }
  if (sink) (*sink)(level, message);
}

}  // namespace pq_bacnet::log
