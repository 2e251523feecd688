#include "rt/runtime.hpp"

namespace rt {

Runtime::Runtime(std::size_t workers, std::size_t blocking_threads)
    : io_(), keep_running_(std::in_place, io_.get_executor()), blocking_(blocking_threads) {
  if (workers == 0) workers = std::max(1u, std::thread::hardware_concurrency());
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { io_.run(); });
}

Runtime::~Runtime() {
  keep_running_.reset();
  io_.stop();
  for (auto& t : workers_) t.join();
  // Blocking work already running finishes (queued work is dropped); its continuations land in the stopped io_context
  // and are destroyed with it.
  blocking_.stop();
  blocking_.join();
}

}  // namespace rt
