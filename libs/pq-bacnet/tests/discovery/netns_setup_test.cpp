// The peer namespace's set-up against a stand-in for ip: a failed step is named with what ip
// said about it, which is the only clue where a machine refuses namespaces.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "netns.hpp"

namespace pq_bacnet::testing::netns {
namespace {

namespace fs = std::filesystem;

// PATH holds only a folder with the stand-in (or, without one, nothing), so no real ip can run;
// restored afterwards.
class StandInIp {
 public:
  explicit StandInIp(bool present = true) : dir_(fs::temp_directory_path() / ("tv-ip-" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
    if (present) {
      std::ofstream(dir_ / "ip") << "#!/bin/sh\n"
                                    "case \" $* \" in *\" $TV_IP_FAILS \"*) echo \"$TV_IP_SAYS\" >&2; exit 2 ;; esac\n";
      fs::permissions(dir_ / "ip", fs::perms::owner_all);
    }
    if (const char* path = std::getenv("PATH")) saved_path_ = path;
    ::setenv("PATH", dir_.c_str(), 1);
  }
  ~StandInIp() {
    ::setenv("PATH", saved_path_.c_str(), 1);
    fs::remove_all(dir_);
  }
  StandInIp(const StandInIp&) = delete;
  StandInIp& operator=(const StandInIp&) = delete;

 private:
  fs::path dir_;
  std::string saved_path_;
};

TEST(PeerNamespaceSetUp, AFailedStepKeepsWhatIpSaid) {
  struct Case {
    const char* fails;  // words of the command the stand-in refuses
    const char* says;   // what it writes then; "" = nothing
    std::string command_start;
    std::string reason_end;
  };
  const std::string ns = "tvdisc" + std::to_string(::getpid()) + "n";
  const Case cases[] = {
      {"netns add", "Cannot create namespace file: Permission denied", "ip netns add " + ns,
       ": Cannot create namespace file: Permission denied"},
      {"type veth", "RTNETLINK answers: Operation not permitted", "ip link add tvA type veth peer name tvB netns " + ns,
       ": RTNETLINK answers: Operation not permitted"},
      {"link set lo up", "\"mount --make-rslave /\" failed: Invalid argument", "ip -n " + ns,
       " link set lo up: \"mount --make-rslave /\" failed: Invalid argument"},
      {"addr add 10.250.0.3/24", "", "ip -n " + ns, " addr add 10.250.0.3/24 broadcast 10.250.0.255 dev tvB (exit 2)"},
  };
  StandInIp ip;
  for (const auto& c : cases) {
    ::setenv("TV_IP_FAILS", c.fails, 1);
    ::setenv("TV_IP_SAYS", c.says, 1);
    auto made = PeerNamespace::create(2);
    ASSERT_FALSE(made) << c.fails;
    const std::string& why = made.error();
    EXPECT_TRUE(why.starts_with("namespace set-up failed at: " + c.command_start)) << why;
    EXPECT_TRUE(why.ends_with(c.reason_end)) << why;
  }
  ::unsetenv("TV_IP_FAILS");
  ::unsetenv("TV_IP_SAYS");
}

TEST(PeerNamespaceSetUp, AMissingIpIsNamed) {
  StandInIp none(false);
  auto made = PeerNamespace::create(1);
  ASSERT_FALSE(made);
  const std::string& why = made.error();
  EXPECT_TRUE(why.starts_with("namespace set-up failed at: ip netns add tvdisc")) << why;
  EXPECT_TRUE(why.ends_with(": `ip` (iproute2) was not found")) << why;
}

}  // namespace
}  // namespace pq_bacnet::testing::netns
