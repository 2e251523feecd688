// Trend-log requests: ReadRange of Log_Buffer and ReadProperty of Record_Count, on the trend row
// of the exchange.
#include <bacnet/apdu.hpp>
#include <bacnet/property.hpp>
#include <bacnet/services/read_property.hpp>
#include <bacnet/services/read_range.hpp>

#include "object_instance.hpp"
#include "pq_bacnet/trend.hpp"
#include "trend/trend_exchange.hpp"

namespace pq_bacnet::trend {

// Encodes the ReadRange request by position: reference_index is the record the range is counted
// from, and count is how many records to take from there. count is signed because the by-position
// range carries a signed count.
bacnet::Result<bacnet::Bytes> read_range_request(std::uint32_t instance, std::uint32_t reference_index,
                                                 std::int32_t count) {
  // The array-index slot is left empty because Log_Buffer is read through the range, not by index.
  const bacnet::ReadRangeRequest request{{bacnet::object_type::trend_log, instance},
                                         bacnet::property::log_buffer,
                                         std::nullopt,
                                         bacnet::RangeByPosition{reference_index, count}};
  return bacnet::encode_read_range_request(request, bacnet::IntegerForm::OneTwoFour);
}

// Checks, encodes, sends and parses in that order. Each step's failure returns at once, so nothing
// later runs after an earlier error.
Outcome<TrendLogData> read_trend_log_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint32_t instance, std::uint32_t reference_index,
                                              std::int32_t count) {
  // The instance is checked before anything is encoded, so an out-of-range instance never reaches
  // the socket.
  if (auto valid = pq_bacnet::detail::check_instance(instance); !valid) return tv::unexpected(std::move(valid.error()));
  auto request = read_range_request(instance, reference_index, count);
  // A codec failure to encode is reported as a write failure, with the codec's own message after
  // the service name.
  if (!request) return tv::unexpected(ProtocolError::write_failed("ReadRange encode: " + request.error().message));
  // Blocks on the trend row until the device answers or the row's time-out passes. Transport and
  // device errors come back unchanged.
  auto answer = send_confirmed_request(socket, target, bacnet::confirmed_service::read_range, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));
  return parse_read_range_answer(instance, *answer);
}

// Follows the same path as the ReadRange, but reads Record_Count through ReadProperty with no
// array index. The answer is parsed as a single Unsigned.
Outcome<std::uint32_t> read_trend_log_count_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                                     std::uint32_t instance) {
  if (auto valid = pq_bacnet::detail::check_instance(instance); !valid) return tv::unexpected(std::move(valid.error()));
  auto request = bacnet::encode_read_property_request(
      {{bacnet::object_type::trend_log, instance}, bacnet::property::record_count, {}});
  if (!request) return tv::unexpected(ProtocolError::write_failed("ReadProperty encode: " + request.error().message));
  auto answer = send_confirmed_request(socket, target, bacnet::confirmed_service::read_property, *request);
  if (!answer) return tv::unexpected(std::move(answer.error()));
  return parse_record_count_answer(*answer);
}

}  // namespace pq_bacnet::trend
