// The result of every pq_bacnet operation that can fail: a value or a ProtocolError, whose
// display() is the text the page shows.
//
//   pq_bacnet::Outcome<types::DeviceInspection> r = discovery::inspect_device_blocking(target, 100);
//   if (!r) return tv::unexpected(r.error().display());   // "Timeout: BACnet confirmed ..."
#pragma once

#include <pq_protocol/error.hpp>
#include <tv/expected.hpp>

namespace pq_bacnet {

using pq_protocol::error::ProtocolError;
template <class T>
using Outcome = tv::Expected<T, ProtocolError>;

}  // namespace pq_bacnet
