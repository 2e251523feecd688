// ReadRange (confirmed 26) and the BACnetLogRecord entries of a trend log buffer.
#pragma once

#include <algorithm>
#include <optional>
#include <variant>
#include <vector>

#include "bacnet/apdu.hpp"
#include "bacnet/services/time_stamp.hpp"

namespace bacnet {

struct RangeByPosition {
  std::uint32_t reference_index = 0;
  std::int32_t count = 0;
  friend bool operator==(const RangeByPosition&, const RangeByPosition&) = default;
};
struct RangeBySequence {
  std::uint32_t reference_sequence = 0;
  std::int32_t count = 0;
  friend bool operator==(const RangeBySequence&, const RangeBySequence&) = default;
};
struct RangeByTime {
  DateTime reference_time;
  std::int32_t count = 0;
  friend bool operator==(const RangeByTime&, const RangeByTime&) = default;
};
using Range = std::variant<std::monostate, RangeByPosition, RangeBySequence, RangeByTime>;

struct ReadRangeRequest {
  ObjectId object;
  std::uint32_t property = 131;  // Log_Buffer
  std::optional<std::uint32_t> array_index;
  Range range;
  friend bool operator==(const ReadRangeRequest&, const ReadRangeRequest&) = default;
};

// `form` sets the widths of the range's index and count.
Result<Bytes> encode_read_range_request(const ReadRangeRequest& request, IntegerForm form = IntegerForm::Shortest);
Result<ReadRangeRequest> decode_read_range_request(ByteSpan data);

struct ReadRangeAck {
  ObjectId object;
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  BitString result_flags;  // first-item, last-item, more-items
  std::uint32_t item_count = 0;
  ByteSpan item_data;  // the octets inside [5]; decoded, a view into the decoder's input
  std::optional<std::uint32_t> first_sequence_number;
  friend bool operator==(const ReadRangeAck& a, const ReadRangeAck& b) {
    return a.object == b.object && a.property == b.property && a.array_index == b.array_index &&
           a.result_flags == b.result_flags && a.item_count == b.item_count &&
           std::ranges::equal(a.item_data, b.item_data) && a.first_sequence_number == b.first_sequence_number;
  }
};

Result<Bytes> encode_read_range_ack(const ReadRangeAck& ack);
// The ack's item_data points into `data`, which must outlive it.
Result<ReadRangeAck> decode_read_range_ack(ByteSpan data);

// logDatum CHOICE of BACnetLogRecord.
struct LogStatus {
  BitString flags;  // log-disabled, buffer-purged, log-interrupted
  friend bool operator==(const LogStatus&, const LogStatus&) = default;
};
struct LogNull {
  friend bool operator==(const LogNull&, const LogNull&) = default;
};
struct LogTimeChange {
  float seconds = 0;
  friend bool operator==(const LogTimeChange&, const LogTimeChange&) = default;
};
struct LogAnyValue {
  std::vector<Value> values;
  friend bool operator==(const LogAnyValue&, const LogAnyValue&) = default;
};
using LogDatum = std::variant<LogStatus, bool, float, Enumerated, std::uint64_t, std::int64_t, BitString, LogNull,
                              ErrorInfo, LogTimeChange, LogAnyValue>;

struct LogRecord {
  DateTime timestamp;
  LogDatum datum;
  std::optional<BitString> status_flags;
  friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

void encode_log_record(Bytes& out, const LogRecord& record);
// Every record of an item_data block.
Result<std::vector<LogRecord>> decode_log_records(ByteSpan item_data);

}  // namespace bacnet
