#include "client/read_chunks.hpp"

namespace pq_bacnet::client {

namespace {

// Confirmed-Request header (type, max segments/APDU, invoke id, service) and Complex-ACK header
// (type, invoke id, service), unsegmented.
constexpr std::size_t kRequestHeader = 4;
constexpr std::size_t kAnswerHeader = 3;

std::size_t unsigned_octets(std::uint32_t v) { return v <= 0xFF ? 1 : v <= 0xFFFF ? 2 : v <= 0xFFFFFF ? 3 : 4; }

}  // namespace

std::size_t request_octets(std::uint32_t property) {
  // object id [0], opening and closing [1], property id [0]
  return 5 + 2 + 1 + unsigned_octets(property);
}

std::size_t answer_octets(std::uint32_t property) {
  // object id [0], opening and closing [1], property id [2], opening and closing [4] or [5], then
  // a Double (9 octets), more than any other number or an error's class and code take
  return 5 + 2 + 1 + unsigned_octets(property) + 2 + 9;
}

std::vector<Chunk> chunks_for(std::span<const std::uint32_t> properties, std::size_t max_apdu) {
  std::vector<Chunk> chunks;
  std::size_t request = kRequestHeader;
  std::size_t answer = kAnswerHeader;
  for (std::size_t i = 0; i < properties.size(); ++i) {
    const std::size_t more_request = request_octets(properties[i]);
    const std::size_t more_answer = answer_octets(properties[i]);
    const bool fits = request + more_request <= max_apdu && answer + more_answer <= max_apdu;
    if (chunks.empty() || !fits) {
      chunks.push_back({i, i});
      request = kRequestHeader;
      answer = kAnswerHeader;
    }
    chunks.back().last = i + 1;
    request += more_request;
    answer += more_answer;
  }
  return chunks;
}

}  // namespace pq_bacnet::client
