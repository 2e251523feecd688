/*
 * Reads a device's Object_List either from a ReadPropertyMultiple ack or a ReadProperty ack. The
 * request asks the device object for the whole list, with no array index. The RPM ack is walked
 * with callbacks: Object_List values are collected as identifiers, and other properties are only
 * checked to decode. The first error for Object_List makes the whole result fail. An index-0
 * answer carries the length, not elements, so it adds no identifiers.
 */
#include "bacnet/services/object_list.hpp"

#include <optional>

#include "bacnet/property.hpp"
#include "bacnet/services/read_property.hpp"
#include "bacnet/services/read_property_multiple.hpp"
#include "bacnet/tags.hpp"
#include "rpm_walk.hpp"
#include "service_util.hpp"

namespace bacnet {
namespace {

constexpr const char* kNotAnId = "Object_List holds a value that is not an object identifier";

// Appends the identifiers of a value made only of application-tagged object identifiers.
Result<void> append_object_ids(ByteSpan value, std::vector<ObjectId>& ids) {
  TagReader r(value);
  while (!r.at_end()) {
    if (auto id = r.app_object_id()) {
      ids.push_back(*id);
      continue;
    }
    // Not an identifier: the error is the value's own, if it is no value at all.
    BN_TRY(r.value());
    // A well-formed value that is not an object identifier stops the list.
    return fail(kNotAnId);
  }
  return {};
}

// Every value must hold an ObjectId; the first one that does not fails the whole list.
Result<std::vector<ObjectId>> ids_from_values(const std::vector<Value>& values) {
  std::vector<ObjectId> ids;
  ids.reserve(values.size());
  for (const Value& v : values) {
    const auto* id = std::get_if<ObjectId>(&v);
    if (!id) return fail(kNotAnId);
    ids.push_back(*id);
  }
  return ids;
}

}  // namespace

Result<Bytes> encode_object_list_request(std::uint32_t device_instance) {
  // nullopt as the index asks for the whole array.
  const ReadAccessSpecification spec{{object_type::device, device_instance}, {{property::object_list, std::nullopt}}};
  return encode_read_property_multiple_request(std::span(&spec, 1));
}

Result<std::vector<ObjectId>> decode_object_list_rpm_ack(ByteSpan data) {
  std::vector<ObjectId> ids;
  bool found = false;
  std::optional<ErrorInfo> refused;  // the first access error for Object_List
  // Needs nothing per object; only property results matter.
  auto opened = [](ObjectId) -> Result<void> { return {}; };
  auto taken = [&](const PropertyResultView& p) -> Result<void> {
    const bool list = p.property == property::object_list;
    // Counts as found even when Object_List came back as an error.
    found = found || list;
    if (const auto* error = std::get_if<ErrorInfo>(&p.result)) {
      if (list && !refused) refused = *error;
      return {};
    }
    const ByteSpan value = std::get<ByteSpan>(p.result);
    // Index 0 is the length, not an element; other properties are only checked.
    if (list && !(p.array_index && *p.array_index == 0)) return append_object_ids(value, ids);
    BN_TRY(decode_values(value));
    return {};
  };
  BN_TRY(walk_read_property_multiple_ack(data, opened, taken));
  // Any Object_List error fails the whole answer, even when other results carried identifiers.
  if (refused)
    return fail("Object_List error: class " + std::to_string(refused->error_class) + ", code " +
                std::to_string(refused->error_code));
  if (!found) return fail("No Object_List in the answer");
  return ids;
}

Result<std::vector<ObjectId>> decode_object_list_rp_ack(ByteSpan data) {
  BN_ASSIGN(ReadPropertyAck ack, decode_read_property_ack(data));
  if (ack.property != property::object_list) return fail("Answer is not Object_List");
  // Index 0 is the array length, so it gives an empty list rather than identifiers.
  if (ack.array_index && *ack.array_index == 0) return std::vector<ObjectId>{};
  return ids_from_values(ack.values);
}

// Decodes a bare property value made only of application-tagged object identifiers.
Result<std::vector<ObjectId>> decode_object_ids(ByteSpan value) {
  std::vector<ObjectId> ids;
  BN_TRY(append_object_ids(value, ids));
  return ids;
}

}  // namespace bacnet
