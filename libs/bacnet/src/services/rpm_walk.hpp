// The one walk over a ReadPropertyMultiple-ACK (private to the library): every property
// result in order, its value octets left undecoded so each caller decodes them straight into
// what it builds.
#pragma once

#include <optional>
#include <variant>

#include "bacnet/apdu.hpp"
#include "bacnet/object_id.hpp"
#include "service_util.hpp"

namespace bacnet {

struct PropertyResultView {
  std::uint32_t property = 0;
  std::optional<std::uint32_t> array_index;
  // The octets between [4] and [4], or the [5] propertyAccessError.
  std::variant<ByteSpan, ErrorInfo> result;
};

// `on_object(ObjectId)` opens each read-access result, `on_result(const PropertyResultView&)`
// follows for each of its property results; both return Result<void>, and a failure ends the
// walk. Refuses anything that is not a complete acknowledgement (empty data has no results).
template <class OnObject, class OnResult>
Result<void> walk_read_property_multiple_ack(ByteSpan data, OnObject&& on_object, OnResult&& on_result) {
  TagReader r(data);
  while (!r.at_end()) {
    ObjectId object;
    BN_ASSIGN(object, r.context_object_id(0));
    BN_TRY(on_object(object));
    BN_TRY(r.expect_opening(1));
    while (!r.peek_closing(1)) {
      PropertyResultView p;
      BN_ASSIGN(p.property, r.context_enumerated(2));
      BN_ASSIGN(p.array_index, r.optional_context_unsigned32(3));
      if (r.peek_opening(4)) {
        BN_ASSIGN(p.result, r.enclosed(4));
      } else if (r.peek_opening(5)) {
        ByteSpan err;
        BN_ASSIGN(err, r.enclosed(5));
        TagReader e(err);
        ErrorInfo info;
        BN_ASSIGN(info.error_class, e.app_enumerated());
        BN_ASSIGN(info.error_code, e.app_enumerated());
        BN_TRY(expect_end(e));
        p.result = info;
      } else {
        return fail("Property result without value or error");
      }
      BN_TRY(on_result(p));
    }
    BN_TRY(r.expect_closing(1));
  }
  return {};
}

}  // namespace bacnet
