// The simulated device's two callbacks as the page's events, sent to every window: "sim-tick"
// with each snapshot, "sim-written" with each point that is set. A failed send is ignored.
#pragma once

#include <memory>
#include <string>

#include <pq_bacnet/device.hpp>
#include <wv/host.hpp>
#include <wv/value.hpp>

namespace telvane::simulator {

struct SimWritten {
  std::string key;
  double value = 0.0;
};
// {"key", "value"}; a value that is not finite is null.
wv::Value to_json(const SimWritten& written);

// Each holds its own handle to the application; with none they send nothing.
pq_bacnet::device::SnapshotCallback tick_events(std::shared_ptr<wv::Host> host);
pq_bacnet::device::WriteCallback written_events(std::shared_ptr<wv::Host> host);

}  // namespace telvane::simulator
