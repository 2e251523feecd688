// The COV listener: one pass at a time, it brings the device's subscriptions in line with the
// wanted list (each sent once, a cancellation when an entry goes), then waits at most 250 ms for
// one datagram. Locks are only ever tried, so a busy holder postpones the sending and nothing else.
#include "cov/listener.hpp"

#include <array>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <bacnet/bvlc.hpp>

#include "cov/frames.hpp"
#include "cov/notification.hpp"
#include "exchange/exchange.hpp"
#include "pq_bacnet/helpers.hpp"

namespace pq_bacnet::cov {

namespace {

using namespace std::chrono_literals;

constexpr auto kPassTimeout = 250ms;

// What this listener asked of the device for one wanted entry.
struct Sent {
  std::string object_type;
  std::uint32_t object_instance = 0;
  std::uint32_t subscriber_process_id = 0;
  std::optional<bacnet::ObjectId> object;  // none when its frame could not be built (nothing was sent)
};

bool same_object(const Sent& s, const CovSubscriptionInfo& w) {
  return s.object_type == w.object_type && s.object_instance == w.object_instance;
}

class Listener {
 public:
  Listener(bacnet::UdpSocket socket, const ListenerHooks& hooks) : socket_(std::move(socket)), hooks_(hooks) {}

  void run() {
    (void)socket_.set_receive_timeout(kPassTimeout);
    (void)socket_.set_receive_buffer(bacnet::kBurstReceiveBufferSize);  // notifications come in bursts
    while (hooks_.keep_running()) {
      const auto target = hooks_.try_target();
      if (target) follow(*target);
      if (target) {
        if (auto wanted = hooks_.try_wanted()) reconcile(*wanted);
      }
      receive_one();
    }
  }

 private:
  // What was subscribed belongs to the device it was sent to: a new device starts from nothing,
  // and nothing is ever cancelled anywhere but where it was subscribed.
  void follow(const bacnet::Endpoint& target) {
    if (target_ && *target_ == target) return;
    sent_.clear();
    target_ = target;
  }

  void reconcile(const std::vector<CovSubscriptionInfo>& wanted) {
    for (const auto& w : wanted) {
      bool known = false;
      for (const auto& s : sent_) known = known || same_object(s, w);
      if (known) continue;
      Sent sent{w.object_type, w.object_instance, w.subscriber_process_id, std::nullopt};
      auto frame = build_subscribe_cov_frame(w.subscriber_process_id, w.object_type, w.object_instance,
                                             w.confirmed_notifications, w.lifetime);
      if (frame) {
        sent.object = bacnet::ObjectId{*helpers::object_type_from_str(w.object_type), w.object_instance};
        send(*frame);
      }
      // Recorded either way: an entry that cannot be sent is not tried again.
      sent_.push_back(std::move(sent));
    }
    for (auto it = sent_.begin(); it != sent_.end();) {
      bool still_wanted = false;
      for (const auto& w : wanted) still_wanted = still_wanted || same_object(*it, w);
      if (still_wanted) {
        ++it;
        continue;
      }
      if (it->object) {
        if (auto frame = build_cancel_cov_frame(it->subscriber_process_id, it->object_type, it->object_instance))
          send(*frame);
      }
      it = sent_.erase(it);
    }
  }

  void send(const bacnet::Bytes& frame) {
    if (hooks_.keep_running()) (void)socket_.send_to(*target_, frame);  // a failed send is not retried
  }

  bool made_here(const ReceivedNotification& r) const {
    for (const auto& s : sent_) {
      if (s.object && *s.object == r.monitored_object &&
          s.subscriber_process_id == r.notification.subscriber_process_identifier)
        return true;
    }
    return false;
  }

  void receive_one() {
    auto got = socket_.receive(buffer_);
    if (!got || !*got) return;  // time-out or a receive error: the next pass goes on
    const auto& r = **got;
    // The UDP source, as for the exchange's answers: the origin a Forwarded-NPDU names is only
    // what its sender says, and any host that reaches this port could say the device's address.
    if (!target_ || !(r.from == *target_)) return;
    auto received = read_notification_datagram(bacnet::ByteSpan(buffer_.data(), r.size));
    if (!received || !hooks_.keep_running()) return;
    // Unanswered, the device would send it again and may end the subscription.
    if (received->confirmed_invoke_id) {
      if (auto ack = notification_ack_frame(*received->confirmed_invoke_id, received->source))
        (void)socket_.send_to(r.from, *ack);
    }
    if (made_here(*received)) hooks_.emit(std::move(received->notification));
  }

  bacnet::UdpSocket socket_;
  const ListenerHooks& hooks_;
  std::array<std::uint8_t, exchange::kReceiveBufferSize> buffer_{};
  std::optional<bacnet::Endpoint> target_;  // the device of the last pass that had one
  std::vector<Sent> sent_;                  // in the order sent
};

}  // namespace

void listen_on(bacnet::UdpSocket socket, const ListenerHooks& hooks) { Listener(std::move(socket), hooks).run(); }

void run_listener(const ListenerHooks& hooks) {
  auto socket = bacnet::UdpSocket::bind_any_ipv4_or_ephemeral(bacnet::kBacnetIpPort);
  if (!socket) {
    std::fprintf(stderr, "COV listener bind failed: %s\n", socket.error().c_str());
    std::fflush(stderr);
    if (hooks.bind_failed) hooks.bind_failed();
    return;
  }
  listen_on(std::move(*socket), hooks);
}

}  // namespace pq_bacnet::cov
