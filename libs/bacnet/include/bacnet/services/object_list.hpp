// The codec half of reading a device's Object_List: the request and a tag-by-tag decoder of
// the answer. The network half (sending, waiting, segments) lives with the client.
#pragma once

#include <vector>

#include "bacnet/error.hpp"
#include "bacnet/object_id.hpp"

namespace bacnet {

// ReadPropertyMultiple service request for Object_List of the device, no array index:
// 0C <device id> 1E 09 4C 1F.
Result<Bytes> encode_object_list_request(std::uint32_t device_instance);

// Object identifiers of the Object_List carried by a ReadPropertyMultiple-ACK (every
// Object_List result in it, in order), refusing malformed data; an access error for
// Object_List is a failure carrying its class and code.
Result<std::vector<ObjectId>> decode_object_list_rpm_ack(ByteSpan data);
// The same from a ReadProperty-ACK (whole list, or one element with an array index; index 0
// is the length and yields no identifiers).
Result<std::vector<ObjectId>> decode_object_list_rp_ack(ByteSpan data);
// A property value made only of application-tagged object identifiers.
Result<std::vector<ObjectId>> decode_object_ids(ByteSpan value);

}  // namespace bacnet
