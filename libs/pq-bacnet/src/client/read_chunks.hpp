// How a tag read is cut into ReadPropertyMultiple requests that a device can take: each request
// and its answer fit the device's maximum APDU (read_chunks.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace pq_bacnet::client {

// Entries [first, last) of the read, sent as one request.
struct Chunk {
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t size() const { return last - first; }
};

// Assumed for devices that do not say (the smaller of the two sizes BACnet/IP devices commonly
// take); reads whose answer fits it are sent whole without asking the device.
inline constexpr std::size_t kAssumedMaxApdu = 480;

// The most octets that one entry (one property of one object) adds to the request, and to the
// answer when that holds a number (a Double at most) or an access error.
std::size_t request_octets(std::uint32_t property);
std::size_t answer_octets(std::uint32_t property);

// Consecutive runs of the entries with these properties whose request and answer each fit
// `max_apdu`; an entry too large on its own is a run by itself.
std::vector<Chunk> chunks_for(std::span<const std::uint32_t> properties, std::size_t max_apdu);

}  // namespace pq_bacnet::client
