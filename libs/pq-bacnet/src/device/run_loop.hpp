// The body of the device's thread: commands, the tick once a second, and one datagram at most
// per pass, until the running flag is cleared or the command channel is closed.
#pragma once

#include <memory>

#include <bacnet/udp_socket.hpp>

#include "channel.hpp"
#include "inner.hpp"
#include "pq_bacnet/device.hpp"
#include "server.hpp"

namespace pq_bacnet::device {

struct LoopArgs {
  std::shared_ptr<detail::Inner> inner;
  std::shared_ptr<CommandChannel> commands;
  bacnet::UdpSocket socket;
  DeviceState state;
  SnapshotCallback on_snapshot;
  WriteCallback on_write;
};

// Ends with the socket closed and the port given back; publishes no last snapshot.
void run_loop(LoopArgs args);

}  // namespace pq_bacnet::device
