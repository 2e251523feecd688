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

// Appends the identifiers of a value made only of application-tagged object identifiers,
// decoded straight into `ids`: lists run to thousands of elements.
Result<void> append_object_ids(ByteSpan value, std::vector<ObjectId>& ids) {
  constexpr std::uint8_t kObjectIdTag = 0xC4;  // application tag 12, length 4: the usual form
  constexpr std::size_t kElement = 5;
  ids.reserve(ids.size() + value.size() / kElement);
  std::size_t p = 0;
  while (p < value.size()) {
    if (value[p] == kObjectIdTag && value.size() - p >= kElement) {
      const auto raw =
          static_cast<std::uint32_t>(value[p + 1] << 24 | value[p + 2] << 16 | value[p + 3] << 8 | value[p + 4]);
      ids.push_back(unpack_object_id(raw));
      p += kElement;
      continue;
    }
    // Any other form: the reader decides whether it is an identifier at all.
    TagReader r(value.subspan(p));
    auto v = r.value();
    if (!v) return tv::unexpected(v.error());
    const auto* id = std::get_if<ObjectId>(&*v);
    if (!id) return fail(kNotAnId);
    ids.push_back(*id);
    p += r.position();
  }
  return {};
}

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
  const ReadAccessSpecification spec{{object_type::device, device_instance}, {{property::object_list, std::nullopt}}};
  return encode_read_property_multiple_request(std::span(&spec, 1));
}

Result<std::vector<ObjectId>> decode_object_list_rpm_ack(ByteSpan data) {
  std::vector<ObjectId> ids;
  bool found = false;
  std::optional<ErrorInfo> refused;  // the first access error for Object_List
  auto opened = [](ObjectId) -> Result<void> { return {}; };
  auto taken = [&](const PropertyResultView& p) -> Result<void> {
    const bool list = p.property == property::object_list;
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
  if (refused)
    return fail("Object_List error: class " + std::to_string(refused->error_class) + ", code " +
                std::to_string(refused->error_code));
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
  std::vector<ObjectId> ids;
  BN_TRY(append_object_ids(value, ids));
  return ids;
}

}  // namespace bacnet
