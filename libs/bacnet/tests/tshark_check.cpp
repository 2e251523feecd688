// Writes every golden frame into a pcap, lets Wireshark's BACnet dissector decode it and
// checks the decoded service and fields, and that no frame is malformed or carries an
// expert-info error. Exit code 77 (skipped) when tshark is not installed.
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "golden_frames.hpp"
#include "pcap_writer.hpp"

namespace {

std::string run(const std::string& cmd) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), &pclose);
  if (!p) return out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
  return out;
}

}  // namespace

int main() {
  if (std::system("command -v tshark >/dev/null 2>&1") != 0) {
    std::cout << "tshark not installed; skipping\n";
    return 77;
  }
  using bacnet::testing::golden_frames;
  const auto dir = std::filesystem::temp_directory_path() / ("bacnet-tshark-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  int failures = 0;
  int index = 0;
  for (const auto& g : golden_frames()) {
    ++index;
    const auto pcap = (dir / (g.name + ".pcap")).string();
    if (!bacnet::testing::write_pcap(pcap, {g.datagram})) {
      std::cerr << g.name << ": cannot write " << pcap << "\n";
      ++failures;
      continue;
    }
    // -o: make sure the BVLC dissector runs on our port; expert info at error level is listed.
    const std::string text = run("timeout 60 tshark -n -r '" + pcap + "' -V -z expert,error 2>&1");
    bool ok = true;
    for (const auto& want : g.dissector_expects) {
      if (text.find(want) == std::string::npos) {
        std::cerr << g.name << ": dissector output lacks \"" << want << "\"\n";
        ok = false;
      }
    }
    for (const char* bad : {"Malformed", "[Expert Info (Error", "Errors (", "Unknown PDU"}) {
      if (text.find(bad) != std::string::npos) {
        std::cerr << g.name << ": dissector reports \"" << bad << "\"\n";
        ok = false;
      }
    }
    if (!ok) {
      std::cerr << "---- tshark output for " << g.name << " ----\n" << text << "\n";
      ++failures;
    }
  }
  std::filesystem::remove_all(dir);
  std::cout << index - failures << " of " << index << " frames decoded as intended\n";
  return failures == 0 ? 0 : 1;
}
