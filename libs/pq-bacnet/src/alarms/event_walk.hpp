// The GetEventInformation walk with what the acknowledgment also needs: each summary's object
// and, when they decode, its three event time stamps.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "pq_bacnet/alarm.hpp"

namespace pq_bacnet::alarm::detail {

struct EventSummaryRead {
  bacnet::ObjectId object;
  EventInfoEntry entry;
  std::optional<std::array<bacnet::TimeStamp, 3>> time_stamps;  // to-offnormal, to-fault, to-normal
};

struct EventInformationRead {
  std::vector<EventSummaryRead> summaries;
  bool more_events = false;
};

EventInformationRead walk_event_information(bacnet::ByteSpan answer);

}  // namespace pq_bacnet::alarm::detail
