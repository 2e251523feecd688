#include "rt/runtime.hpp"

#include <asio/post.hpp>

#include "rt/spawn_blocking.hpp"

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

namespace detail {

void post_blocking(Runtime& runtime, std::move_only_function<void()> work) {
  asio::post(runtime.blocking_executor(), std::move(work));
}

asio::any_io_executor worker_executor(Runtime& runtime) { return runtime.executor(); }

}  // namespace detail

}  // namespace rt
