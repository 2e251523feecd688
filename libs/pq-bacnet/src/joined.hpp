// Blocking work handed to the runtime comes back inside a join result; a failed join is a
// protocol error like any other.
#pragma once

#include <utility>

#include <pq_protocol/error.hpp>
#include <rt/spawn_blocking.hpp>
#include <tv/expected.hpp>

namespace pq_bacnet::detail {

template <class T>
tv::Expected<T, pq_protocol::error::ProtocolError> joined(
    tv::Expected<tv::Expected<T, pq_protocol::error::ProtocolError>, rt::JoinError>&& r) {
  if (!r) return tv::unexpected(pq_protocol::error::ProtocolError::protocol(rt::join_text(r.error())));
  return std::move(*r);
}

}  // namespace pq_bacnet::detail
