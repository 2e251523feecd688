/*
 * Builds a classic pcap capture in memory from a list of payloads and writes it to a file in one
 * call. ipv4_udp wraps each payload in a fixed IPv4 and UDP header. The little-endian helpers then
 * lay out the global header and one record header per packet around it. The file is opened only
 * after the whole buffer is ready, so an open failure leaves no partial capture behind.
 */
#include "pcap_writer.hpp"

#include <cstdio>
#include <iterator>
#include <memory>

namespace bacnet::testing {
namespace {

// Writes the low octet first, as the pcap headers are little-endian here; for example 0xA1B2C3D4
// becomes D4 C3 B2 A1.
void le32(Bytes& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void le16(Bytes& b, std::uint16_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
// Network order for the UDP fields; a size_t argument keeps only its low 16 bits.
void be16(Bytes& b, std::size_t v) {
  b.push_back(static_cast<std::uint8_t>(v >> 8));
  b.push_back(static_cast<std::uint8_t>(v));
}

Bytes ipv4_udp(const Bytes& payload) {
  // The length counts the 20-octet IP header and the 8-octet UDP header; a 4-octet payload gives
  // 32.
  const std::size_t total = 20 + 8 + payload.size();
  // The IPv4 header is filled in place: GCC 12 at -O3 warns falsely about growing a vector
  // from a list of a few octets.
  std::uint8_t ip[20] = {0x45, 0x00, 0,   0, 0x00, 0x01, 0x40, 0x00, 0x40, 0x11,  // length at 2
                         0x00, 0x00, 127, 0, 0,    1,    127,  0,    0,    1};    // checksum at 10
  ip[2] = static_cast<std::uint8_t>(total >> 8);
  ip[3] = static_cast<std::uint8_t>(total);
  std::uint32_t sum = 0;
  // Sums the ten 16-bit words while the checksum field at octets 10 and 11 is still zero, as the
  // IPv4 header checksum requires.
  for (std::size_t i = 0; i < 20; i += 2) sum += static_cast<std::uint32_t>((ip[i] << 8) | ip[i + 1]);
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  // The folded sum is complemented, so a receiver summing the whole header, checksum included,
  // gets 0xFFFF.
  const auto check = static_cast<std::uint16_t>(~sum);
  ip[10] = static_cast<std::uint8_t>(check >> 8);
  ip[11] = static_cast<std::uint8_t>(check);
  Bytes p(std::begin(ip), std::end(ip));
  p.reserve(total);
  // Source and destination ports are both 47808.
  be16(p, 47808);
  be16(p, 47808);
  be16(p, 8 + payload.size());
  be16(p, 0);  // no UDP checksum
  p.insert(p.end(), payload.begin(), payload.end());
  return p;
}

}  // namespace

bool write_pcap(const std::string& path, const std::vector<Bytes>& datagrams) {
  Bytes file;
  le32(file, 0xA1B2C3D4);
  le16(file, 2);
  le16(file, 4);
  le32(file, 0);
  le32(file, 0);
  le32(file, 65535);
  le32(file, 228);  // LINKTYPE_IPV4: raw IPv4 packets
  // Each record is one second after the previous one, with zero microseconds.
  std::uint32_t second = 1700000000;
  for (const auto& d : datagrams) {
    const Bytes packet = ipv4_udp(d);
    le32(file, second++);
    le32(file, 0);
    // Captured and original lengths match, since nothing is truncated.
    le32(file, static_cast<std::uint32_t>(packet.size()));
    le32(file, static_cast<std::uint32_t>(packet.size()));
    file.insert(file.end(), packet.begin(), packet.end());
  }
  // The deleter closes the file on every return path.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) return false;
  // Reports success only if every octet was handed to the stream.
  return std::fwrite(file.data(), 1, file.size(), f.get()) == file.size();
}

}  // namespace bacnet::testing
