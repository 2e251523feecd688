// Byte images of frames whose exact form is fixed, shared by the golden-frame test, the
// Wireshark check and the fuzzers' seed corpus.
#pragma once

#include <string>
#include <vector>

#include "bacnet/error.hpp"

namespace bacnet::testing {

struct GoldenFrame {
  std::string name;
  Bytes datagram;  // a complete BACnet/IP datagram
  // Texts that `tshark -V` must print for this frame (service and fields).
  std::vector<std::string> dissector_expects;
};

const std::vector<GoldenFrame>& golden_frames();
const GoldenFrame& golden(const std::string& name);

}  // namespace bacnet::testing
