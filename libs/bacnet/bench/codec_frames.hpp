// The frames the codec benchmark decodes, shared with pq-bacnet's benchmarks of its lenient walks
// so that both sides are timed on the same octets.
#pragma once

#include "bacnet/services/cov.hpp"
#include "bacnet/services/read_range.hpp"

namespace bacnet::bench {

// Service data of a ReadRange-ACK of Log_Buffer with 60 REAL records, one a minute, each with
// its status flags.
inline Bytes read_range_ack_60() {
  Bytes items;
  for (std::uint8_t i = 0; i < 60; ++i) {
    encode_log_record(items, {{{124, 3, 5, 2}, {14, static_cast<std::uint8_t>(i % 60), 0, 0}},
                              LogDatum{20.0f + static_cast<float>(i) / 10},
                              BitString{{false, false, false, false}}});
  }
  const ReadRangeAck ack{{20, 1}, 131, {}, BitString{{true, true, false}}, 60, items, {}};
  return *encode_read_range_ack(ack);
}

// Service data of a COV notification: Present_Value REAL and Status_Flags of Analog Value 1.
inline Bytes cov_notification() {
  const CovNotification n{
      1,
      {8, 100},
      {0, 1},
      3600,
      {{85, {}, {Value{21.5f}}, {}}, {111, {}, {Value{BitString{{false, false, false, false}}}}, {}}}};
  return *encode_cov_notification(n);
}

}  // namespace bacnet::bench
