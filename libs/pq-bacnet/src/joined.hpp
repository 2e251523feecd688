// Blocking work handed to the runtime comes back inside a join result; a failed join is a
// protocol error like any other.
#pragma once

#include <utility>

#include <rt/spawn_blocking.hpp>
#include <tv/expected.hpp>

#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::detail {

template <class T>
Outcome<T> joined(tv::Expected<Outcome<T>, rt::JoinError>&& r) {
  if (!r) return tv::unexpected(ProtocolError::protocol(rt::join_text(r.error())));
  return std::move(*r);
}

}  // namespace pq_bacnet::detail
