// The object list's answer as the page sees it (object_list.cpp).
#pragma once

#include <chrono>
#include <cstdint>
#include <span>
#include <vector>

#include <bacnet/endpoint.hpp>
#include <bacnet/object_id.hpp>

#include "pq_bacnet/discovery_types.hpp"
#include "pq_bacnet/outcome.hpp"

namespace pq_bacnet::discovery {

inline constexpr std::uint8_t kObjectListInvokeId = 1;

// Bounds of the element-by-element read (devices that cannot send the list in one answer): a
// count beyond `max_count` is refused before anything else is read, and the whole read ends
// after `time`. Each ends the read with a text that says which bound it met.
struct ElementReadLimits {
  std::uint32_t max_count = 65535;
  std::chrono::milliseconds time{120'000};
};

// browse_objects_blocking with other bounds for the element-by-element read.
Outcome<std::vector<types::BacnetObjectInfo>> browse_objects_blocking(const bacnet::Endpoint& target,
                                                                      std::uint32_t device_instance,
                                                                      const ElementReadLimits& limits);

// Object_List entries without Device objects.
std::vector<types::BacnetObjectInfo> object_infos(std::span<const bacnet::ObjectId> ids);

}  // namespace pq_bacnet::discovery
