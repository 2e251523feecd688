/*
 * Instantiates the lock type of each of the four shared-state holders, matching the header's
 * extern declarations.
 */
#include "app_state.hpp"

template class rt::FifoMutex<std::optional<pq_bacnet::client::BacnetClient>>;
template class rt::FifoMutex<std::optional<telvane::ConnectionTarget>>;
template class rt::FifoMutex<std::vector<telvane::CovSubscriptionInfo>>;
template class rt::FifoMutex<std::optional<telvane::SimDevice>>;
