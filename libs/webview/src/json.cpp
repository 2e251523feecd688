#include "wv/json.hpp"

namespace wv {

std::string to_json_text(const Value& value) {
  return value.dump(-1, ' ', false, Value::error_handler_t::replace);
}

}  // namespace wv
