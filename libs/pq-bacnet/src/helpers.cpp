#include "pq_bacnet/helpers.hpp"

#include <array>
#include <utility>

#include <bacnet/tables.hpp>

namespace pq_bacnet::helpers {

namespace {

// Every accepted spelling is ASCII, and the only non-ASCII character whose Unicode lower case
// is ASCII is KELVIN SIGN (U+212A -> 'k'); lower-casing ASCII and that sign matches exactly
// what full Unicode lower-casing would.
std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

struct Spelling {
  std::string_view text;
  std::uint32_t number;
};

constexpr Spelling kObjectTypes[] = {
    {"ai", 0},  {"analoginput", 0},  {"ao", 1},  {"analogoutput", 1},  {"av", 2},  {"analogvalue", 2},
    {"bi", 3},  {"binaryinput", 3},  {"bo", 4},  {"binaryoutput", 4},  {"bv", 5},  {"binaryvalue", 5},
    {"calendar", 6}, {"device", 8}, {"mi", 13}, {"multistateinput", 13}, {"mo", 14}, {"multistateoutput", 14},
    {"notificationclass", 15}, {"notification_class", 15}, {"schedule", 17}, {"mv", 19},
    {"multistatevalue", 19}, {"trendlog", 20}, {"trend_log", 20}, {"trendlogmultiple", 27},
    {"trend_log_multiple", 27},
};

constexpr std::pair<std::uint32_t, std::string_view> kCamelNames[] = {
    {0, "analogInput"},       {1, "analogOutput"},       {2, "analogValue"},  {3, "binaryInput"},
    {4, "binaryOutput"},      {5, "binaryValue"},        {6, "calendar"},     {8, "device"},
    {13, "multiStateInput"},  {14, "multiStateOutput"},  {15, "notificationClass"}, {17, "schedule"},
    {19, "multiStateValue"},  {20, "trendLog"},          {27, "trendLogMultiple"},
};

constexpr Spelling kProperties[] = {
    {"acked_transitions", 0}, {"ackedtransitions", 0}, {"notification_class", 17}, {"notificationclass", 17},
    {"controlledvariablereference", 19}, {"controlledvariablevalue", 21}, {"cov_increment", 22},
    {"covincrement", 22}, {"derivative_constant", 26}, {"derivativeconstant", 26}, {"description", 28},
    {"effective_period", 32}, {"effectiveperiod", 32}, {"error_limit", 34}, {"errorlimit", 34},
    {"event_enable", 35}, {"eventenable", 35}, {"event_state", 36}, {"eventstate", 36},
    {"firmware_revision", 44}, {"firmwarerevision", 44}, {"high_limit", 45}, {"highlimit", 45},
    {"integral_constant", 49}, {"integralconstant", 49}, {"listofobjectpropertyreferences", 54},
    {"local_date", 56}, {"localdate", 56}, {"local_time", 57}, {"localtime", 57}, {"low_limit", 59},
    {"lowlimit", 59}, {"manipulatedvariablereference", 60}, {"max_apdu_length_accepted", 62},
    {"maxapdulengthaccepted", 62}, {"model_name", 70}, {"modelname", 70}, {"number_of_states", 74},
    {"numberofstates", 74}, {"object_identifier", 75}, {"objectidentifier", 75}, {"object_list", 76},
    {"objectlist", 76}, {"object_name", 77}, {"objectname", 77}, {"object_type", 79}, {"objecttype", 79},
    {"out_of_service", 81}, {"outofservice", 81}, {"present_value", 85}, {"presentvalue", 85},
    {"priority_array", 87}, {"priorityarray", 87}, {"proportional_constant", 93},
    {"proportionalconstant", 93}, {"protocolobjecttypessupported", 96},
    {"protocol_services_supported", 97}, {"protocolservicessupported", 97}, {"protocol_version", 98},
    {"protocolversion", 98}, {"reliability", 103}, {"relinquish_default", 104}, {"relinquishdefault", 104},
    {"segmentation_supported", 107}, {"segmentationsupported", 107}, {"setpoint_reference", 109},
    {"setpointreference", 109}, {"state_text", 110}, {"statetext", 110}, {"status_flags", 111},
    {"statusflags", 111}, {"system_status", 112}, {"systemstatus", 112}, {"units", 117},
    {"vendor_identifier", 120}, {"vendoridentifier", 120}, {"vendor_name", 121}, {"vendorname", 121},
    {"weekly_schedule", 123}, {"weeklyschedule", 123}, {"event_timestamps", 130}, {"eventtimestamps", 130},
    {"log_buffer", 131}, {"logbuffer", 131}, {"logdeviceobjectproperty", 132}, {"log_interval", 134},
    {"loginterval", 134}, {"protocol_revision", 139}, {"protocolrevision", 139}, {"record_count", 141},
    {"recordcount", 141}, {"total_record_count", 145}, {"totalrecordcount", 145},
    {"activate_safe_tables", 152}, {"activatesafetables", 152}, {"database_revision", 155},
    {"databaserevision", 155}, {"schedule_default", 174}, {"scheduledefault", 174},
};

template <std::size_t N>
std::optional<std::uint32_t> find(const Spelling (&table)[N], std::string_view text) {
  const std::string key = lower(text);
  for (const auto& s : table) {
    if (s.text == key) return s.number;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> object_type_from_str(std::string_view text) { return find(kObjectTypes, text); }

std::string object_type_to_string(std::uint32_t object_type) {
  for (const auto& [number, name] : kCamelNames) {
    if (number == object_type) return std::string(name);
  }
  if (auto name = bacnet::object_type_name(object_type)) return std::string(*name);
  if (object_type >= 128 && object_type <= 1023) return "Custom(" + std::to_string(object_type) + ")";
  return "Reserved(" + std::to_string(object_type) + ")";
}

std::optional<std::uint32_t> property_id_lookup(std::string_view text) { return find(kProperties, text); }

std::uint32_t property_id_from_str(std::string_view text) { return property_id_lookup(text).value_or(kPresentValue); }

}  // namespace pq_bacnet::helpers

namespace pq_bacnet::discovery {

std::string property_id_name(std::uint32_t property) {
  static constexpr std::pair<std::uint32_t, std::string_view> kNames[] = {
      {17, "notificationClass"}, {22, "covIncrement"}, {28, "description"}, {36, "eventState"},
      {45, "highLimit"},         {59, "lowLimit"},     {77, "objectName"},  {81, "outOfService"},
      {85, "presentValue"},      {103, "reliability"}, {111, "statusFlags"}, {117, "units"},
  };
  for (const auto& [number, name] : kNames) {
    if (number == property) return std::string(name);
  }
  return "property-" + std::to_string(property);
}

std::string title_case_units(std::string_view units) {
  std::string out;
  std::size_t start = 0;
  bool first = true;
  while (true) {
    const std::size_t end = units.find_first_of("_-", start);
    std::string piece(units.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (!piece.empty() && piece[0] >= 'a' && piece[0] <= 'z') piece[0] = static_cast<char>(piece[0] - 'a' + 'A');
    if (!first) out += ' ';
    out += piece;
    first = false;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace pq_bacnet::discovery
