/*
 * Shifts the type above the 22-bit instance, rejecting either value beyond its limit.
 */
#include "bacnet/object_id.hpp"

namespace bacnet {

Result<std::uint32_t> pack_object_id(ObjectId id) {
  if (id.type > kMaxObjectType || id.instance > kMaxInstance) return fail(kOutOfRange);
  return (id.type << 22) | id.instance;
}

}  // namespace bacnet
