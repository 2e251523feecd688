#include "reply.hpp"

#include <cstdint>
#include <utility>
#include <vector>

#include <pq_bacnet/alarm.hpp>
#include <pq_bacnet/cov.hpp>
#include <pq_bacnet/discovery_types.hpp>
#include <pq_bacnet/schedule.hpp>
#include <pq_bacnet/trend.hpp>
#include <pq_bacnet/types.hpp>

#include "reply_of.hpp"

namespace telvane {

ReplyValue::ReplyValue() = default;
ReplyValue::ReplyValue(wv::Value value) : value_(std::make_unique<wv::Value>(std::move(value))) {}
ReplyValue::~ReplyValue() = default;
ReplyValue::ReplyValue(ReplyValue&& other) noexcept = default;
ReplyValue& ReplyValue::operator=(ReplyValue&& other) noexcept = default;

wv::Value ReplyValue::take() && {
  if (!value_) return wv::Value(nullptr);
  wv::Value out = std::move(*value_);
  value_.reset();
  return out;
}

namespace reply {

ReplyValue null() { return ReplyValue(); }

}  // namespace reply

// The types the bodies answer with; a body answering a new type adds its line here (or, for a
// type of the app's own, beside that type's JSON form).
template ReplyValue reply::of(const bool&);
template ReplyValue reply::of(const std::uint32_t&);
template ReplyValue reply::of(const std::vector<pq_bacnet::types::BacnetValue>&);
template ReplyValue reply::of(const std::vector<pq_bacnet::types::BacnetDiscoveredDevice>&);
template ReplyValue reply::of(const std::vector<pq_bacnet::types::BacnetObjectInfo>&);
template ReplyValue reply::of(const pq_bacnet::types::DeviceInspection&);
template ReplyValue reply::of(const pq_bacnet::types::BacnetObjectDetail&);
template ReplyValue reply::of(const std::vector<pq_bacnet::cov::CovSubscriptionInfo>&);
template ReplyValue reply::of(const pq_bacnet::trend::TrendLogData&);
template ReplyValue reply::of(const pq_bacnet::schedule::ScheduleData&);
template ReplyValue reply::of(const std::vector<pq_bacnet::alarm::AlarmSummaryEntry>&);
template ReplyValue reply::of(const pq_bacnet::alarm::EventInformationResponse&);

}  // namespace telvane
