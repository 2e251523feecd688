// The COV subscriptions the simulated device holds, in order of arrival. The device keeps them
// until their lifetime ends but sends no notification, so the table changes no answer; it is
// bounded, and a subscription beyond the bound is refused.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/object_id.hpp>

namespace pq_bacnet::device {

using Clock = std::chrono::steady_clock;

struct SimSubscription {
  bacnet::ObjectId object;
  std::uint32_t subscriber_process_id = 0;
  bool issue_confirmed_notifications = false;
  std::optional<Clock::time_point> expiry;  // none: held for the device's life
  bacnet::Endpoint subscriber;
};

class SubscriptionTable {
 public:
  // At most one subscription per object is held, so this bounds devices with many points only.
  static constexpr std::size_t kCapacity = 256;

  // Replaces every held subscription for the same object, whoever its subscriber, and adds `s`
  // at the end. False, and nothing changed, when the table is full of other objects'.
  bool subscribe(const SimSubscription& s, Clock::time_point now);
  // Ends the subscriber's subscription for `object`, if it holds that one.
  void cancel(bacnet::ObjectId object, std::uint32_t subscriber_process_id, const bacnet::Endpoint& subscriber);
  // Drops every subscription whose expiry has come.
  void drop_expired(Clock::time_point now);

  std::span<const SimSubscription> entries() const { return entries_; }

 private:
  std::vector<SimSubscription> entries_;
};

}  // namespace pq_bacnet::device
