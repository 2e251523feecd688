// BACnet Virtual Link Control for BACnet/IP (ANSI/ASHRAE 135 Annex J).
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "bacnet/error.hpp"

namespace bacnet {

inline constexpr std::uint8_t kBvlcType = 0x81;
inline constexpr std::size_t kBvlcHeaderSize = 4;
// The UDP port of BACnet/IP (0xBAC0).
inline constexpr std::uint16_t kBacnetIpPort = 47808;

enum class BvlcFunction : std::uint8_t {
  Result = 0x00,
  WriteBroadcastDistributionTable = 0x01,
  ReadBroadcastDistributionTable = 0x02,
  ReadBroadcastDistributionTableAck = 0x03,
  ForwardedNpdu = 0x04,
  RegisterForeignDevice = 0x05,
  ReadForeignDeviceTable = 0x06,
  ReadForeignDeviceTableAck = 0x07,
  DeleteForeignDeviceTableEntry = 0x08,
  DistributeBroadcastToNetwork = 0x09,
  OriginalUnicastNpdu = 0x0A,
  OriginalBroadcastNpdu = 0x0B,
  SecureBvll = 0x0C,
};

// BVLC-Result codes.
namespace bvlc_result {
inline constexpr std::uint16_t successful = 0x0000;
inline constexpr std::uint16_t register_foreign_device_nak = 0x0030;
}  // namespace bvlc_result

struct BipAddress {
  std::array<std::uint8_t, 4> ip{};
  std::uint16_t port = 0;
  friend bool operator==(const BipAddress&, const BipAddress&) = default;
};

struct Bvlc {
  BvlcFunction function = BvlcFunction::OriginalUnicastNpdu;
  std::uint16_t length = 0;                   // the length field
  std::optional<BipAddress> original_source;  // Forwarded-NPDU only
  std::optional<std::uint16_t> result_code;   // BVLC-Result only
  std::optional<std::uint16_t> ttl;           // Register-Foreign-Device only
  ByteSpan npdu;                              // the NPDU of the three NPDU-carrying functions, empty otherwise
};

// Decodes a BVLC datagram. The length field must be at least the header of its function and
// at most `datagram.size()`; octets beyond it are ignored. Callers that need the exact match
// compare `length` with the datagram size themselves.
Result<Bvlc> decode_bvlc(ByteSpan datagram);

// Frames an NPDU (Original-Unicast/Broadcast). Fails when the result exceeds 65535 octets.
Result<Bytes> encode_bvlc(BvlcFunction function, ByteSpan npdu);
Result<Bytes> encode_forwarded_npdu(const BipAddress& original_source, ByteSpan npdu);
Bytes encode_register_foreign_device(std::uint16_t ttl_seconds);
Bytes encode_bvlc_result(std::uint16_t code);

}  // namespace bacnet
