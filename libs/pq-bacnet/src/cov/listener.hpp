// The listener's loop on a socket it is handed (run_listener binds one first), so that tests and
// benchmarks can run it on a loopback port.
#pragma once

#include <bacnet/udp_socket.hpp>

#include "pq_bacnet/cov.hpp"

namespace pq_bacnet::cov {

// Passes until hooks.keep_running() is false; closes the socket when it ends.
void listen_on(bacnet::UdpSocket socket, const ListenerHooks& hooks);

}  // namespace pq_bacnet::cov
