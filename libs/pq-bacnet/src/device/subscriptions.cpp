/*
 * Keeps the COV subscription table. subscribe replaces any entry for the same object and refuses a
 * new object when the table is full. cancel and drop_expired only erase entries.
 */
#include "subscriptions.hpp"

#include <algorithm>

namespace pq_bacnet::device {

// A replacement never grows the table, so only a new object checks capacity. When the table is
// full, expired entries are dropped first: 256 held with one expired leaves room for one. Erasing
// and then appending moves a replaced object to the end.
bool SubscriptionTable::subscribe(const SimSubscription& s, Clock::time_point now) {
  const auto same_object = [&](const SimSubscription& held) { return held.object == s.object; };
  const bool replaces = std::ranges::any_of(entries_, same_object);
  if (!replaces && entries_.size() >= kCapacity) {
    drop_expired(now);
    if (entries_.size() >= kCapacity) return false;
  }
  std::erase_if(entries_, same_object);
  entries_.push_back(s);
  return true;
}

// Object, process id and subscriber must all match. Nothing changes when no entry does.
void SubscriptionTable::cancel(bacnet::ObjectId object, std::uint32_t subscriber_process_id,
                               const bacnet::Endpoint& subscriber) {
  std::erase_if(entries_, [&](const SimSubscription& held) {
    return held.object == object && held.subscriber_process_id == subscriber_process_id &&
           held.subscriber == subscriber;
  });
}

// An expiry equal to `now` counts as expired. An entry without an expiry is never dropped here.
void SubscriptionTable::drop_expired(Clock::time_point now) {
  std::erase_if(entries_, [now](const SimSubscription& held) { return held.expiry && *held.expiry <= now; });
}

}  // namespace pq_bacnet::device
