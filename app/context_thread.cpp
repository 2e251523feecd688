/*
 * Runs a context-building function on a dedicated pthread with a chosen stack size and waits for
 * it to finish. The function and its result share a Job on the caller's stack. A thread that
 * cannot be created gives the Spawn error, and an exception from the function gives the Panicked
 * error.
 */
#include "context_thread.hpp"

#include <pthread.h>

#include <cstring>
#include <optional>

namespace telvane {

namespace {

// An empty result after the join is how the caller learns that build threw.
struct Job {
  std::function<wv::Context()> build;
  std::optional<wv::Context> result;
};

void* run_job(void* arg) {
  auto* job = static_cast<Job*>(arg);
  pthread_setname_np(pthread_self(), "tv-context");
  try {
    job->result = job->build();
  } catch (...) {
    // Catching everything keeps an exception from leaving the thread function; the empty result
    // carries the failure instead.
    job->result.reset();
  }
  return nullptr;
}

}  // namespace

tv::Expected<wv::Context, ContextThreadError> build_on_thread(std::size_t stack_bytes,
                                                              std::function<wv::Context()> build) {
  Job job{std::move(build), std::nullopt};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  int rc = pthread_attr_setstacksize(&attr, stack_bytes);
  pthread_t thread{};
  // pthread_create runs only if the stack size was accepted, and either failure code becomes the
  // Spawn error's strerror text.
  if (rc == 0) rc = pthread_create(&thread, &attr, run_job, &job);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    return tv::unexpected(ContextThreadError{
        ContextThreadError::Kind::Spawn,
        "failed to spawn thread with an 8 MiB stack for the application context: " + std::string(std::strerror(rc))});
  }
  // Joining before reading job.result keeps the stack-held Job alive for the thread's whole run
  // and orders its write before this read.
  pthread_join(thread, nullptr);
  if (!job.result) {
    return tv::unexpected(ContextThreadError{ContextThreadError::Kind::Panicked,
                                             "error: the generated application context panicked during creation"});
  }
  return std::move(*job.result);
}

}  // namespace telvane
