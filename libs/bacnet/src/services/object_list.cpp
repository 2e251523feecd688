#include "bacnet/services/object_list.hpp"

#include "bacnet/property.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/tags.hpp"
#include "service_util.hpp"

namespace bacnet {
namespace {

Result<std::vector<ObjectId>> ids_from_values(const std::vector<Value>& values) {
  std::vector<ObjectId> ids;
  ids.reserve(values.size());
  for (const Value& v : values) {
    const auto* id = std::get_if<ObjectId>(&v);
    if (!id) return fail("Object_List holds a value that is not an object identifier");
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace

Result<Bytes> encode_object_list_request(std::uint32_t device_instance) {
  const ReadAccessSpecification spec{{object_type::device, device_instance}, {{property::object_list, std::nullopt}}};
  return encode_read_property_multiple_request(std::span(&spec, 1));
}

Result<std::vector<ObjectId>> decode_object_list_rpm_ack(ByteSpan data) {
  BN_ASSIGN(auto results, decode_read_property_multiple_ack(data));
  std::vector<ObjectId> ids;
  bool found = false;
  for (const auto& res : results) {
    for (const auto& p : res.results) {
      if (p.property != property::object_list) continue;
      found = true;
      if (const auto* e = std::get_if<ErrorInfo>(&p.result)) {
        return fail("Object_List error: class " + std::to_string(e->error_class) + ", code " +
                    std::to_string(e->error_code));
      }
      if (p.array_index && *p.array_index == 0) continue;  // the length, not an element
      BN_ASSIGN(auto part, ids_from_values(std::get<std::vector<Value>>(p.result)));
      ids.insert(ids.end(), part.begin(), part.end());
    }
  }
  if (!found) return fail("No Object_List in the answer");
  return ids;
}

Result<std::vector<ObjectId>> decode_object_list_rp_ack(ByteSpan data) {
  BN_ASSIGN(ReadPropertyAck ack, decode_read_property_ack(data));
  if (ack.property != property::object_list) return fail("Answer is not Object_List");
  if (ack.array_index && *ack.array_index == 0) return std::vector<ObjectId>{};
  return ids_from_values(ack.values);
}

Result<std::vector<ObjectId>> decode_object_ids(ByteSpan value) {
  BN_ASSIGN(auto values, decode_values(value));
  return ids_from_values(values);
}

}  // namespace bacnet
