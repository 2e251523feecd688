// Trend logs: the records of a Trend Log object read with ReadRange by position, and its
// Record_Count, through the trend row of the confirmed-request exchange (invoke ids from
// TREND_INVOKE_ID, 6 s). The answers are walked leniently: a malformed ReadRange answer gives
// what could be read, never an error.
#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/error.hpp>
#include <bacnet/udp_socket.hpp>
#include <tv/expected.hpp>

#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::trend {

// The text of a record's time stamp, at most "2154-254-254T254:254:254" (fields of 255 are "*"),
// held inline so that a page of records takes no heap for its time stamps: a page of 60 records
// through read_trend_log took 5% longer with a std::string each (BM_TrendPageDirect, medians of
// 12 interleaved rounds 108.5 and 114 us; inline was faster in 10 of them).
class StampText {
 public:
  static constexpr std::size_t kCapacity = 24;
  StampText() = default;
  // Cut at kCapacity chars.
  template <class S>
  requires std::convertible_to<const S&, std::string_view> StampText(
      const S& text) {  // implicit: it stands where a std::string stood
    const std::string_view t = text;
    size_ = static_cast<std::uint8_t>(std::min(t.size(), kCapacity));
    std::copy_n(t.data(), size_, chars_.data());
  }
  std::string_view view() const { return {chars_.data(), size_}; }
  operator std::string_view() const { return view(); }
  bool empty() const { return size_ == 0; }
  friend bool operator==(const StampText& a, std::string_view b) { return a.view() == b; }

 private:
  std::array<char, kCapacity> chars_{};
  std::uint8_t size_ = 0;
};

struct LogRecord {
  StampText timestamp;                      // "2024-03-05T14:07:09"; empty without a date
  std::string value;                        // "21.46", "true", "null", "bits(2unused):010000", ...
  std::optional<std::string> status_flags;  // "inAlarm, overridden"; none when no flag is set
  friend bool operator==(const LogRecord&, const LogRecord&) = default;
};

struct TrendLogData {
  std::uint32_t object_instance = 0;
  std::vector<LogRecord> records;  // in the order of the answer
  std::uint32_t total_count = 0;   // the answer's item count, else the number of records
  friend bool operator==(const TrendLogData&, const TrendLogData&) = default;
};

// The page's JSON of a trend page, its one writer: {"object_instance":..,"records":[..],
// "total_count":..} with each record as {"timestamp":..,"value":..,"status_flags":..}, as the
// JSON library's compact dump writes it. The command answers with this text as it is.
std::string json_text(const TrendLogData& data);

// ReadRange of Log_Buffer by position: index and count in 1, 2 or 4 octets. A negative count
// asks for the records before the reference index. Instances above 4194303 are refused.
bacnet::Result<bacnet::Bytes> read_range_request(std::uint32_t instance, std::uint32_t reference_index,
                                                 std::int32_t count);

// The ReadRange-ACK's service data as records; `instance` is copied into the result.
TrendLogData parse_read_range_answer(std::uint32_t instance, bacnet::ByteSpan answer);
// The ReadProperty-ACK of Record_Count; ReadFailed "ReadProperty-Ack: ..." when it holds no
// Unsigned of 1 to 4 octets.
Outcome<std::uint32_t> parse_record_count_answer(bacnet::ByteSpan answer);

// The trend row of the exchange: service data of the Complex-ACK, empty for a Simple-ACK.
Outcome<bacnet::Bytes> send_confirmed_request(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint8_t service_choice, bacnet::ByteSpan service_data);

// One ReadRange; one ReadProperty of Record_Count. An instance above 4194303 fails with
// InvalidConfig before anything is sent.
Outcome<TrendLogData> read_trend_log_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                              std::uint32_t instance, std::uint32_t reference_index,
                                              std::int32_t count);
Outcome<std::uint32_t> read_trend_log_count_blocking(bacnet::UdpSocket& socket, const bacnet::Endpoint& target,
                                                     std::uint32_t instance);

}  // namespace pq_bacnet::trend
