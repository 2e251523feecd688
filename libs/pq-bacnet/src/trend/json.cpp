// The JSON of a trend page, written as text: one object per record would be most of the page's
// answer time.
#include "json_text.hpp"
#include "pq_bacnet/trend.hpp"

namespace pq_bacnet::trend {

namespace {

void append_record(std::string& out, const LogRecord& record) {
  out += R"({"timestamp":)";
  json_text::append_string(out, record.timestamp.view());
  out += R"(,"value":)";
  json_text::append_string(out, record.value);
  out += R"(,"status_flags":)";
  if (record.status_flags) {
    json_text::append_string(out, *record.status_flags);
  } else {
    out += "null";
  }
  out += '}';
}

// A record's text: its keys and a time stamp, a short value and most often no flags.
constexpr std::size_t kRecordText = 80;

}  // namespace

std::string json_text(const TrendLogData& data) {
  std::string out;
  out.reserve(64 + data.records.size() * kRecordText);
  out += R"({"object_instance":)";
  json_text::append_unsigned(out, data.object_instance);
  out += R"(,"records":[)";
  for (std::size_t i = 0; i < data.records.size(); ++i) {
    if (i != 0) out += ',';
    append_record(out, data.records[i]);
  }
  out += R"(],"total_count":)";
  json_text::append_unsigned(out, data.total_count);
  out += '}';
  return out;
}

}  // namespace pq_bacnet::trend
