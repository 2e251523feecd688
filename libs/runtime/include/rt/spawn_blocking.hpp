// Hands a blocking function to the runtime's pool and resumes the awaiting coroutine on the
// runtime's workers with its result.
#pragma once

#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include <asio/any_io_executor.hpp>
#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/awaitable.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <tv/expected.hpp>

namespace rt {

class Runtime;

// The blocking task could not be joined: it ended by an exception. `message` describes it.
struct JoinError {
  std::string message;
};

// "Task join: {}", the text commands answer with.
inline std::string join_text(const JoinError& e) { return "Task join: " + e.message; }

namespace detail {

template <class R>
using JoinResult = tv::Expected<R, JoinError>;

template <class F, class R = std::invoke_result_t<F&>>
JoinResult<R> run_caught(F& fn) noexcept {
  try {
    if constexpr (std::is_void_v<R>) {
      fn();
      return {};
    } else {
      return JoinResult<R>(fn());
    }
  } catch (const std::exception& e) {
    return tv::unexpected(JoinError{e.what()});
  } catch (...) {
    return tv::unexpected(JoinError{"unknown exception"});
  }
}

// The runtime's pool and workers, reached without its header (rt/runtime.hpp).
void post_blocking(Runtime& runtime, std::move_only_function<void()> work);
asio::any_io_executor worker_executor(Runtime& runtime);

}  // namespace detail

// GCC 12 mishandles the lifetime of a capturing temporary inside a co_await expression (seen as
// a use after free under ASan): name the function first, `auto work = [..] {..};
// co_await rt::spawn_blocking(rt, std::move(work));`.
template <class F, class R = std::invoke_result_t<std::decay_t<F>&>>
asio::awaitable<tv::Expected<R, JoinError>> spawn_blocking(Runtime& runtime, F&& fn) {
  using Result = tv::Expected<R, JoinError>;
  auto init = [&runtime](auto handler, std::decay_t<F> f) {
    auto resume_on = asio::get_associated_executor(handler, detail::worker_executor(runtime));
    detail::post_blocking(runtime, [handler = std::move(handler), f = std::move(f), resume_on]() mutable {
      Result result = detail::run_caught(f);
      asio::post(resume_on, [handler = std::move(handler), result = std::move(result)]() mutable {
        std::move(handler)(std::move(result));
      });
    });
  };
  return asio::async_initiate<decltype(asio::use_awaitable), void(Result)>(std::move(init), asio::use_awaitable,
                                                                           std::forward<F>(fn));
}

}  // namespace rt
