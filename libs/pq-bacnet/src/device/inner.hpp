// What a device's handle shares with its thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>

#include "channel.hpp"

namespace pq_bacnet::device::detail {

struct Inner {
  Inner(std::uint32_t id, std::uint16_t bound_port, CommandSender sender)
      : command_sender(std::move(sender)), device_id(id), port(bound_port) {}

  std::mutex command_sender_mutex;
  std::optional<CommandSender> command_sender;  // empty once the device is stopped
  const std::uint32_t device_id;
  const std::uint16_t port;  // the port the socket is bound to
  std::atomic<bool> running{true};

  // Set by the thread once its socket is closed, just before it ends.
  std::mutex finished_mutex;
  std::condition_variable finished_cv;
  bool finished = false;
};

}  // namespace pq_bacnet::device::detail
