// telvane-headless, the program itself, answering discovery after discovery under a flood of
// I-Ams: each large answer's memory goes back, so its resident size returns near where it
// started. The process's namespace (main, browse_commands_test.cpp) is the program's; the flood
// comes from a peer namespace behind a veth pair.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>  // defines __GLIBC__ where it applies
#include <fstream>
#include <optional>
#include <string>

#include "headless_process.hpp"
#include "iam_responder.hpp"
#include "netns.hpp"
#include "raw_http.hpp"

namespace {

using pq_bacnet::testing::IAmFlood;
using pq_bacnet::testing::netns::isolation_failure;
using pq_bacnet::testing::netns::PeerNamespace;

// VmRSS of `pid` in KiB; none when it cannot be read.
std::optional<long> resident_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
  }
  return std::nullopt;
}

// The answer's body, or none.
std::optional<std::string> discover(const telvane::testing::HeadlessProcess& host, int seconds) {
  telvane::testing::RawHttp http(host.port(), std::chrono::seconds(seconds + 10));
  const std::string args = "{\"timeoutSecs\": " + std::to_string(seconds) + "}";
  if (!http.send(http.request("POST", "/invoke/discover", args))) return std::nullopt;
  auto r = http.response();
  if (!r || r->status != 200) return std::nullopt;
  return r->body;
}

std::size_t devices_in(const std::string& answer) {
  std::size_t n = 0;
  for (auto at = answer.find("\"device_instance\""); at != std::string::npos;
       at = answer.find("\"device_instance\"", at + 1))
    ++n;
  return n;
}

TEST(DiscoverMemory, FloodedDiscoveriesGiveTheirMemoryBack) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__GLIBC__)
  GTEST_SKIP() << "resident size means something only with glibc's own allocator";
#endif
  if (isolation_failure()) GTEST_SKIP() << "discover broadcasts; no private namespace: " << *isolation_failure();
  auto ns = PeerNamespace::create(1);
  if (!ns) GTEST_SKIP() << "cannot create a peer namespace: " << ns.error();
  telvane::testing::HeadlessProcess host(true);
  ASSERT_NE(host.port(), 0) << host.first_line();
  // A discovery that reads nothing first: what every discovery sets up once is no answer's.
  ASSERT_EQ(discover(host, 0), "[]");
  const auto start = resident_kib(host.pid());
  ASSERT_TRUE(start);

  IAmFlood flood(*ns, 15'000);
  ASSERT_TRUE(flood.wait_started());
  // Each answer is some 1.7 MB of JSON; kept, each would leave about 10 MB behind in its threads'
  // arenas (a few hundred KiB stay in any case: thread caches, the arenas' own pages).
  constexpr int kDiscoveries = 6;
  for (int i = 0; i < kDiscoveries; ++i) {
    const auto answer = discover(host, 2);
    ASSERT_TRUE(answer) << "discovery " << i;
    ASSERT_EQ(devices_in(*answer), 10'000u) << "discovery " << i << " was not flooded to the cap";
  }
  const auto end = resident_kib(host.pid());
  ASSERT_TRUE(end);
  EXPECT_LT(*end - *start, 5 * 1024) << "from " << *start << " KiB to " << *end << " KiB after " << kDiscoveries
                                     << " discoveries of 10,000 devices";
}

}  // namespace
