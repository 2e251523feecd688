// Object instances are 22 bits on the wire; a larger one, packed, would name another object, so
// requests refuse it before anything is sent.
#pragma once

#include <cstdint>
#include <string>

#include <bacnet/object_id.hpp>
#include <pq_protocol/error.hpp>
#include <tv/expected.hpp>

namespace pq_bacnet::detail {

inline tv::Expected<void, pq_protocol::error::ProtocolError> check_instance(std::uint32_t instance) {
  if (instance <= bacnet::kMaxInstance) return {};
  return tv::unexpected(pq_protocol::error::ProtocolError::invalid_config(
      "Object instance " + std::to_string(instance) + " is out of range (at most " +
      std::to_string(bacnet::kMaxInstance) + ")"));
}

}  // namespace pq_bacnet::detail
