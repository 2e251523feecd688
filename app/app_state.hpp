// The shared application state every command body receives. Made once at start-up; each holder
// is reference-counted so a body may hand copies to work that outlives the call.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <pq_bacnet/client.hpp>
#include <pq_bacnet/cov.hpp>
#include <pq_bacnet/device.hpp>
#include <rt/fifo_mutex.hpp>

namespace telvane {

// Address, port and device instance of the last successful connect, the socket address they
// were parsed into (the client's target: nobody parses "ip:port" again), and the means to retire
// the client stored with it: disconnect retires it even when the `client` lock is busy, so no
// request queued behind a running exchange goes out on a connection the page has left.
struct ConnectionTarget {
  std::string ip;
  std::uint16_t port = 0;
  std::uint32_t device_id = 0;
  bacnet::Endpoint endpoint{};
  pq_bacnet::client::RetireToken client_token{};
};

using CovSubscriptionInfo = pq_bacnet::cov::CovSubscriptionInfo;
using SimDevice = pq_bacnet::device::SimDevice;

template <class T>
using Holder = std::shared_ptr<rt::FifoMutex<T>>;

}  // namespace telvane

// The holders' lock coroutines are compiled once, in app_state.cpp, not in every body that locks.
extern template class rt::FifoMutex<std::optional<pq_bacnet::client::BacnetClient>>;
extern template class rt::FifoMutex<std::optional<telvane::ConnectionTarget>>;
extern template class rt::FifoMutex<std::vector<telvane::CovSubscriptionInfo>>;
extern template class rt::FifoMutex<std::optional<telvane::SimDevice>>;

namespace telvane {

struct AppState {
  Holder<std::optional<pq_bacnet::client::BacnetClient>> client =
      std::make_shared<rt::FifoMutex<std::optional<pq_bacnet::client::BacnetClient>>>();
  Holder<std::optional<ConnectionTarget>> connection_config =
      std::make_shared<rt::FifoMutex<std::optional<ConnectionTarget>>>();
  Holder<std::vector<CovSubscriptionInfo>> cov_subscriptions =
      std::make_shared<rt::FifoMutex<std::vector<CovSubscriptionInfo>>>();
  std::shared_ptr<std::atomic<bool>> cov_listener_running = std::make_shared<std::atomic<bool>>(false);
  // Numbers the listeners: each start_cov_listener takes the next, and a listener whose number is
  // no longer the last one ends, so a stop followed at once by a start never leaves two running.
  std::shared_ptr<std::atomic<std::uint64_t>> cov_listener_generation = std::make_shared<std::atomic<std::uint64_t>>(0);
  Holder<std::optional<SimDevice>> sim_device = std::make_shared<rt::FifoMutex<std::optional<SimDevice>>>();
};

}  // namespace telvane
