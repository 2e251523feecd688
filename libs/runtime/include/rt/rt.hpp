// The async runtime the command bodies run on.
//
//   rt::Runtime          worker threads running an io_context, plus a thread pool for blocking work
//   rt::spawn_blocking   run a blocking function on the pool, resume on the runtime; a function that
//                        throws gives rt::JoinError instead of a value
//   rt::FifoMutex<T>     async mutex over a T; waiters are served in arrival order; timed lock
//   rt::sleep            a steady_timer wait
#pragma once

#include "rt/fifo_mutex.hpp"
#include "rt/runtime.hpp"
#include "rt/spawn_blocking.hpp"
