/*
 * Maps text to BACnet object-type and property numbers, and object types back to text. Each lookup
 * lower-cases the text first and then scans a table of lower-case spellings. Object types also
 * fall back to the library's names and to "Custom(N)" or "Reserved(N)". object_type_from_str
 * accepts those two only in the exact form object_type_to_string writes, so the two functions
 * round-trip.
 */
#include "pq_bacnet/helpers.hpp"

#include <array>
#include <charconv>
#include <utility>

#include <bacnet/object_id.hpp>
#include <bacnet/property.hpp>
#include <bacnet/tables.hpp>

#include "camel_names.hpp"

namespace pq_bacnet::helpers {

namespace {

namespace property = bacnet::property;

// Every accepted spelling is ASCII, and the only non-ASCII character whose Unicode lower case
// is ASCII is KELVIN SIGN (U+212A -> 'k'); lower-casing ASCII and that sign matches exactly
// what full Unicode lower-casing would.
std::string lower(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Bytes are walked one at a time and only A to Z change; every other byte, multi-byte UTF-8
  // included, is copied unchanged.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out += static_cast<char>(c - 'A' + 'a');
    } else if (text.substr(i, 3) == "\xE2\x84\xAA") {
      out += 'k';
      // Skips the two remaining bytes of the three-byte sign.
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

// One accepted spelling and the number it stands for; several spellings may share a number.
struct Spelling {
  std::string_view text;
  std::uint32_t number;
};

// Keys must be lower case because find compares them with lower-cased input, so "AnalogInput" and
// "ANALOGINPUT" both give 0; an upper-case entry here could never match.
constexpr Spelling kObjectTypes[] = {
    {"ai", 0},
    {"analoginput", 0},
    {"ao", 1},
    {"analogoutput", 1},
    {"av", 2},
    {"analogvalue", 2},
    {"bi", 3},
    {"binaryinput", 3},
    {"bo", 4},
    {"binaryoutput", 4},
    {"bv", 5},
    {"binaryvalue", 5},
    {"calendar", 6},
    {"device", 8},
    {"mi", 13},
    {"multistateinput", 13},
    {"mo", 14},
    {"multistateoutput", 14},
    {"notificationclass", 15},
    {"notification_class", 15},
    {"schedule", 17},
    {"mv", 19},
    {"multistatevalue", 19},
    {"trendlog", 20},
    {"trend_log", 20},
    {"trendlogmultiple", 27},
    {"trend_log_multiple", 27},
};

// Most properties have an underscored and a run-together spelling. Input must match one of them
// exactly after lower-casing, so "Present Value" with a space finds nothing.
constexpr Spelling kProperties[] = {
    {"acked_transitions", property::acked_transitions},
    {"ackedtransitions", property::acked_transitions},
    {"notification_class", property::notification_class},
    {"notificationclass", property::notification_class},
    {"controlledvariablereference", property::controlled_variable_reference},
    {"controlledvariablevalue", property::controlled_variable_value},
    {"cov_increment", property::cov_increment},
    {"covincrement", property::cov_increment},
    {"derivative_constant", property::derivative_constant},
    {"derivativeconstant", property::derivative_constant},
    {"description", property::description},
    {"effective_period", property::effective_period},
    {"effectiveperiod", property::effective_period},
    {"error_limit", property::error_limit},
    {"errorlimit", property::error_limit},
    {"event_enable", property::event_enable},
    {"eventenable", property::event_enable},
    {"event_state", property::event_state},
    {"eventstate", property::event_state},
    {"firmware_revision", property::firmware_revision},
    {"firmwarerevision", property::firmware_revision},
    {"high_limit", property::high_limit},
    {"highlimit", property::high_limit},
    {"integral_constant", property::integral_constant},
    {"integralconstant", property::integral_constant},
    {"listofobjectpropertyreferences", property::list_of_object_property_references},
    {"local_date", property::local_date},
    {"localdate", property::local_date},
    {"local_time", property::local_time},
    {"localtime", property::local_time},
    {"low_limit", property::low_limit},
    {"lowlimit", property::low_limit},
    {"manipulatedvariablereference", property::manipulated_variable_reference},
    {"max_apdu_length_accepted", property::max_apdu_length_accepted},
    {"maxapdulengthaccepted", property::max_apdu_length_accepted},
    {"model_name", property::model_name},
    {"modelname", property::model_name},
    {"number_of_states", property::number_of_states},
    {"numberofstates", property::number_of_states},
    {"object_identifier", property::object_identifier},
    {"objectidentifier", property::object_identifier},
    {"object_list", property::object_list},
    {"objectlist", property::object_list},
    {"object_name", property::object_name},
    {"objectname", property::object_name},
    {"object_type", property::object_type},
    {"objecttype", property::object_type},
    {"out_of_service", property::out_of_service},
    {"outofservice", property::out_of_service},
    {"present_value", property::present_value},
    {"presentvalue", property::present_value},
    {"priority_array", property::priority_array},
    {"priorityarray", property::priority_array},
    {"proportional_constant", property::proportional_constant},
    {"proportionalconstant", property::proportional_constant},
    {"protocolobjecttypessupported", property::protocol_object_types_supported},
    {"protocol_services_supported", property::protocol_services_supported},
    {"protocolservicessupported", property::protocol_services_supported},
    {"protocol_version", property::protocol_version},
    {"protocolversion", property::protocol_version},
    {"reliability", property::reliability},
    {"relinquish_default", property::relinquish_default},
    {"relinquishdefault", property::relinquish_default},
    {"segmentation_supported", property::segmentation_supported},
    {"segmentationsupported", property::segmentation_supported},
    {"setpoint_reference", property::setpoint_reference},
    {"setpointreference", property::setpoint_reference},
    {"state_text", property::state_text},
    {"statetext", property::state_text},
    {"status_flags", property::status_flags},
    {"statusflags", property::status_flags},
    {"system_status", property::system_status},
    {"systemstatus", property::system_status},
    {"units", property::units},
    {"vendor_identifier", property::vendor_identifier},
    {"vendoridentifier", property::vendor_identifier},
    {"vendor_name", property::vendor_name},
    {"vendorname", property::vendor_name},
    {"weekly_schedule", property::weekly_schedule},
    {"weeklyschedule", property::weekly_schedule},
    {"event_timestamps", property::event_time_stamps},
    {"eventtimestamps", property::event_time_stamps},
    {"log_buffer", property::log_buffer},
    {"logbuffer", property::log_buffer},
    {"logdeviceobjectproperty", property::log_device_object_property},
    {"log_interval", property::log_interval},
    {"loginterval", property::log_interval},
    {"protocol_revision", property::protocol_revision},
    {"protocolrevision", property::protocol_revision},
    {"record_count", property::record_count},
    {"recordcount", property::record_count},
    {"total_record_count", property::total_record_count},
    {"totalrecordcount", property::total_record_count},
    // 152 by the spellings the page knows for it.
    {"activate_safe_tables", property::active_cov_subscriptions},
    {"activatesafetables", property::active_cov_subscriptions},
    {"database_revision", property::database_revision},
    {"databaserevision", property::database_revision},
    {"schedule_default", property::schedule_default},
    {"scheduledefault", property::schedule_default},
};

// `key` is already lower-cased.
template <std::size_t N>
std::optional<std::uint32_t> find(const Spelling (&table)[N], std::string_view key) {
  // Linear scan where the first matching entry wins, so a duplicate spelling would take the
  // earlier number.
  for (const auto& s : table) {
    if (s.text == key) return s.number;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::uint32_t> object_type_from_str(std::string_view text) {
  const std::string key = lower(text);
  // The table comes first, so its short forms such as "ai" are taken before the library is asked.
  if (auto known = find(kObjectTypes, key)) return known;
  // Every other name object_type_to_string gives goes back to its type: the library's names
  // ("Loop", "NetworkPort") and "Custom(N)" or "Reserved(N)" for the numbers without one.
  if (auto named = bacnet::object_type_from_name(key)) return named;
  for (std::string_view prefix : {"custom(", "reserved("}) {
    // Both prefixes are lower case because key is.
    if (!key.starts_with(prefix) || !key.ends_with(')')) continue;
    // Strips the prefix and the closing parenthesis: "custom(300)" leaves "300", and "custom()"
    // leaves an empty text that from_chars rejects.
    const std::string_view digits = std::string_view(key).substr(prefix.size(), key.size() - prefix.size() - 1);
    std::uint32_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // Stray characters, an empty or overlong number, or one past kMaxObjectType end the search
    // with nothing. break is used rather than continue because a key that starts with one prefix
    // cannot start with the other.
    if (ec != std::errc() || end != digits.data() + digits.size() || number > bacnet::kMaxObjectType) break;
    // Only the one spelling of each number: "Custom(0300)" and "Reserved(300)" name nothing.
    if (lower(object_type_to_string(number)) == key) return number;
    break;
  }
  return std::nullopt;
}

std::string object_type_to_string(std::uint32_t object_type) {
  // Camel names are tried before the library's own names.
  if (auto name = camel_name(object_type)) return std::string(*name);
  if (auto name = bacnet::object_type_name(object_type)) return std::string(*name);
  // Unnamed numbers from 128 to 1023 read as Custom and every other unnamed one as Reserved: 200
  // gives "Custom(200)", 50 gives "Reserved(50)".
  if (object_type >= 128 && object_type <= 1023) return "Custom(" + std::to_string(object_type) + ")";
  return "Reserved(" + std::to_string(object_type) + ")";
}

// Only the table is consulted: no numeric spellings and no library names.
std::optional<std::uint32_t> property_id_lookup(std::string_view text) { return find(kProperties, lower(text)); }

std::uint32_t property_id_from_str(std::string_view text) {
  // Unknown text, misspellings included, gives present_value rather than failing; callers that
  // must tell the two apart use property_id_lookup.
  return property_id_lookup(text).value_or(property::present_value);
}

}  // namespace pq_bacnet::helpers
