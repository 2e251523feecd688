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
  // One capture with every frame, decoded in one tshark run, then split at the frame headers.
  const auto& frames = golden_frames();
  std::vector<bacnet::Bytes> datagrams;
  for (const auto& g : frames) datagrams.push_back(g.datagram);
  const auto pcap = (dir / "golden.pcap").string();
  if (!bacnet::testing::write_pcap(pcap, datagrams)) {
    std::cerr << "cannot write " << pcap << "\n";
    return 1;
  }
  const std::string text = run("timeout 120 tshark -n -r '" + pcap + "' -V 2>&1");
  int failures = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& g = frames[i];
    const auto begin = text.find("\nFrame " + std::to_string(i + 1) + ":");
    const auto end = text.find("\nFrame " + std::to_string(i + 2) + ":");
    if (begin == std::string::npos) {
      std::cerr << g.name << ": no frame " << i + 1 << " in the dissector output\n" << text << "\n";
      ++failures;
      continue;
    }
    const std::string part = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    bool ok = true;
    for (const auto& want : g.dissector_expects) {
      if (part.find(want) == std::string::npos) {
        std::cerr << g.name << ": dissector output lacks \"" << want << "\"\n";
        ok = false;
      }
    }
    for (const char* bad : {"Malformed", "[Expert Info (Error", "Unknown PDU"}) {
      if (part.find(bad) != std::string::npos) {
        std::cerr << g.name << ": dissector reports \"" << bad << "\"\n";
        ok = false;
      }
    }
    if (!ok) {
      std::cerr << "---- tshark output for " << g.name << " ----" << part << "\n";
      ++failures;
    }
  }
  const int index = static_cast<int>(frames.size());
  std::filesystem::remove_all(dir);
  std::cout << index - failures << " of " << index << " frames decoded as intended\n";
  return failures == 0 ? 0 : 1;
}
