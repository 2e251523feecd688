/*
 * Serialises sim_start's answer as a JSON object for the command reply.
 */
#include "commands/simulator/sim_start_result.hpp"

#include <wv/json.hpp>

namespace telvane::simulator {

wv::Value to_json(const SimStartResult& result) {
  wv::Value j = wv::Value::object();
  j["device_id"] = result.device_id;
  j["port"] = result.port;
  return j;
}

}  // namespace telvane::simulator
