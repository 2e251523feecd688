// Builds the application context on a thread of its own with a large stack, as start-up does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <tv/expected.hpp>
#include <wv/context.hpp>

namespace telvane {

inline constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

struct ContextThreadError {
  enum class Kind { Spawn, Panicked } kind;
  std::string text;  // one line, for standard error
};

// Runs `build` on a new thread with a `stack_bytes` stack and waits for it. An exception
// inside `build` is the Panicked case.
tv::Expected<wv::Context, ContextThreadError> build_on_thread(std::size_t stack_bytes,
                                                              std::function<wv::Context()> build);

}  // namespace telvane
