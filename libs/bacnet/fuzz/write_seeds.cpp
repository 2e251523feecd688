// Writes the seed corpus: every golden frame as a datagram, and its NPDU, APDU and service
// data on their own, so that each target starts from inputs of its own layer.
#include <cstdio>
#include <filesystem>
#include <string>

#include "bacnet/apdu.hpp"
#include "bacnet/bvlc.hpp"
#include "bacnet/npdu.hpp"
#include "golden_frames.hpp"

namespace {

void write(const std::filesystem::path& p, bacnet::ByteSpan d) {
  if (FILE* f = std::fopen(p.c_str(), "wb")) {
    std::fwrite(d.data(), 1, d.size(), f);
    std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  for (const auto& g : bacnet::testing::golden_frames()) {
    write(dir / (g.name + ".datagram"), g.datagram);
    auto b = bacnet::decode_bvlc(g.datagram);
    if (!b || b->npdu.empty()) continue;
    write(dir / (g.name + ".npdu"), b->npdu);
    auto n = bacnet::decode_npdu(b->npdu);
    if (!n) continue;
    const auto apdu = b->npdu.subspan(n->header_size);
    write(dir / (g.name + ".apdu"), apdu);
    auto a = bacnet::decode_apdu(apdu);
    if (a && !a->data.empty()) write(dir / (g.name + ".service"), a->data);
  }
  return 0;
}
