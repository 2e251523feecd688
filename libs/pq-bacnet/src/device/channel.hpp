// The command channel from a device's handle to its thread: unbounded, so a send never waits;
// closed for good when its sending end goes away, and deaf once the thread has ended.
#pragma once

#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <variant>

namespace pq_bacnet::device {

struct SetValue {
  std::string key;
  double value = 0.0;
};
struct SetBool {
  std::string key;
  bool active = false;
};
using Command = std::variant<SetValue, SetBool>;

class CommandChannel {
 public:
  enum class Received { Taken, Empty, Closed };

  void send(Command command) {
    std::lock_guard lock(m_);
    if (!sending_closed_ && !receiving_closed_) queue_.push_back(std::move(command));
  }
  // Takes the next command without waiting; Closed once the sending end is gone and the queue
  // is empty.
  Received try_receive(Command& out) {
    std::lock_guard lock(m_);
    if (queue_.empty()) return sending_closed_ ? Received::Closed : Received::Empty;
    out = std::move(queue_.front());
    queue_.pop_front();
    return Received::Taken;
  }
  void close_sending() {
    std::lock_guard lock(m_);
    sending_closed_ = true;
  }
  void close_receiving() {
    std::lock_guard lock(m_);
    receiving_closed_ = true;
    queue_.clear();
  }

 private:
  std::mutex m_;
  std::deque<Command> queue_;
  bool sending_closed_ = false;
  bool receiving_closed_ = false;
};

// The one sending end; dropping it closes the channel.
class CommandSender {
 public:
  explicit CommandSender(std::shared_ptr<CommandChannel> channel) : channel_(std::move(channel)) {}
  CommandSender(CommandSender&& o) noexcept = default;
  CommandSender& operator=(CommandSender&&) = delete;
  CommandSender(const CommandSender&) = delete;
  CommandSender& operator=(const CommandSender&) = delete;
  ~CommandSender() {
    if (channel_) channel_->close_sending();
  }
  void send(Command command) const { channel_->send(std::move(command)); }

 private:
  std::shared_ptr<CommandChannel> channel_;
};

}  // namespace pq_bacnet::device
