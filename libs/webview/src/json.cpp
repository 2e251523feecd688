#include "wv/json.hpp"

namespace wv {

namespace {

// The subtype that marks a binary value as prewritten JSON text; no other binary values occur.
constexpr std::uint64_t kPrewritten = 0x4A53;  // "JS"

}  // namespace

std::string to_json_text(const Value& value) {
  if (value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kPrewritten) {
    const auto& text = value.get_binary();
    return std::string(text.begin(), text.end());
  }
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

Value prewritten_json(std::string text) {
  return Value::binary(std::vector<std::uint8_t>(text.begin(), text.end()), kPrewritten);
}

}  // namespace wv
