// The answer of sim_start: the device's id and the port its socket is bound to.
#pragma once

#include <cstdint>

#include <wv/value.hpp>

namespace telvane::simulator {

struct SimStartResult {
  std::uint32_t device_id = 0;
  std::uint16_t port = 0;  // differs from the asked port when that one was taken
};
// {"device_id", "port"}, in this order.
wv::Value to_json(const SimStartResult& result);

}  // namespace telvane::simulator
