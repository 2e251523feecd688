// Writes datagrams as UDP/IPv4 packets on 127.0.0.1:47808 into a classic pcap file.
#pragma once

#include <string>
#include <vector>

#include "bacnet/error.hpp"

namespace bacnet::testing {

bool write_pcap(const std::string& path, const std::vector<Bytes>& datagrams);

}  // namespace bacnet::testing
