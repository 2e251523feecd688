/*
 * Turns the simulated device's snapshot and write callbacks into host events. Each returned lambda
 * owns a copy of the host pointer, so the host stays alive as long as the callback does.
 */
#include "commands/simulator/sim_events.hpp"

#include <cmath>

#include <wv/json.hpp>

namespace telvane::simulator {

wv::Value to_json(const SimWritten& written) {
  wv::Value j = wv::Value::object();
  j["key"] = written.key;
  // JSON has no NaN or infinity, so those values are sent as null.
  j["value"] = std::isfinite(written.value) ? wv::Value(written.value) : wv::Value(nullptr);
  return j;
}

pq_bacnet::device::SnapshotCallback tick_events(std::shared_ptr<wv::Host> host) {
  return [host = std::move(host)](pq_bacnet::device::SimSnapshot snapshot) {
    if (host) host->emit("sim-tick", pq_bacnet::device::to_json(snapshot));
  };
}

pq_bacnet::device::WriteCallback written_events(std::shared_ptr<wv::Host> host) {
  return [host = std::move(host)](const std::string& key, double value) {
    if (host) host->emit("sim-written", to_json(SimWritten{key, value}));
  };
}

}  // namespace telvane::simulator
