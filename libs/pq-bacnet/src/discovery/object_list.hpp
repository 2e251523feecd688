// The object list's answer as the page sees it (object_list.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include <bacnet/object_id.hpp>

#include "pq_bacnet/discovery_types.hpp"

namespace pq_bacnet::discovery {

inline constexpr std::uint8_t kObjectListInvokeId = 1;

// Object_List entries without Device objects.
std::vector<types::BacnetObjectInfo> object_infos(std::span<const bacnet::ObjectId> ids);

}  // namespace pq_bacnet::discovery
