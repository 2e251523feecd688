// Who-Is (unconfirmed 8) and I-Am (unconfirmed 0).
#pragma once

#include <optional>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"

namespace bacnet {

struct WhoIs {
  std::optional<std::uint32_t> low_limit;  // both or neither
  std::optional<std::uint32_t> high_limit;
  friend bool operator==(const WhoIs&, const WhoIs&) = default;
};

// Service data; empty for a Who-Is without range. Refuses a half range or limits > 4194303.
Result<Bytes> encode_who_is(const WhoIs& who_is);
Result<WhoIs> decode_who_is(ByteSpan data);

enum class Segmentation : std::uint8_t { Both = 0, Transmit = 1, Receive = 2, None = 3 };

struct IAm {
  ObjectId device;
  std::uint32_t max_apdu_length = 1476;
  Segmentation segmentation = Segmentation::None;
  std::uint16_t vendor_id = 0;
  friend bool operator==(const IAm&, const IAm&) = default;
};

Result<Bytes> encode_i_am(const IAm& i_am);
// Fails unless the data holds an object identifier, an Unsigned, an Enumerated 0..3 and an
// Unsigned vendor id below 65536, all application-tagged.
Result<IAm> decode_i_am(ByteSpan data);

}  // namespace bacnet
