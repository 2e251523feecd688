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

std::string read_all(FILE* f) {
  std::string out;
  char buf[4096];
  std::size_t n = 0;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
  return out;
}

std::string run(const std::string& cmd) {
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen(cmd.c_str(), "r"), &pclose);
  return p ? read_all(p.get()) : std::string();
}

std::string read_file(const std::string& path) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "r"), &std::fclose);
  return f ? read_all(f.get()) : std::string();
}

// Where frame n's header starts in the dissector output: at its very start or at the start of a
// line. Anything tshark prints ahead of the first frame (as root, a warning) goes to stderr.
std::size_t frame_start(const std::string& text, std::size_t n) {
  const std::string header = "Frame " + std::to_string(n) + ":";
  if (text.starts_with(header)) return 0;
  const auto at = text.find("\n" + header);
  return at == std::string::npos ? at : at + 1;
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
  const auto errors = (dir / "tshark.err").string();
  const std::string text = run("timeout 120 tshark -n -r '" + pcap + "' -V 2>'" + errors + "'");
  int failures = 0;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    const auto& g = frames[i];
    const auto begin = frame_start(text, i + 1);
    const auto end = frame_start(text, i + 2);
    if (begin == std::string::npos) {
      std::cerr << g.name << ": no frame " << i + 1 << " in the dissector output\n"
                << text << "\n"
                << "---- tshark's standard error ----\n"
                << read_file(errors) << "\n";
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
