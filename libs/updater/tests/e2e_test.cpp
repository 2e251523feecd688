#include <gtest/gtest.h>

#include "https_server.hpp"
#include "updater/release.hpp"

namespace {

namespace fs = std::filesystem;
using namespace updater_test;

TEST(EndToEnd, ChecksDownloadsInstallsAndRestartsIntoTheNewVersion) {
  if (!have_tool("minisign") || !have_tool("tar")) GTEST_SKIP() << "needs minisign and tar";
  TempDir dir;
  auto server = HttpsServer::start(dir.path());
  if (!server) GTEST_SKIP() << "no openssl to make the test certificates";
  const auto keys = make_key_pair(dir.path(), "release");

  // The installed copy, and the new release packed by tar as a release build would be.
  const auto installed = dir.path() / "opt" / "Telvane";
  const auto release = dir.path() / "build" / "Telvane-1.2.0";
  for (const auto& [where, version] : {std::pair{installed, "1.1.0"}, std::pair{release, "1.2.0"}}) {
    fs::create_directories(where);
    fs::copy_file(TV_E2E_PROGRAM, where / "telvane");
    write_text(where / "VERSION", version);
  }
  const auto archive = dir.path() / "Telvane-1.2.0.tar.gz";
  ASSERT_EQ(run({"tar", "-C", release.parent_path(), "-czf", archive, "Telvane-1.2.0"}), 0);
  const auto platform = updater::build_platform();
  publish_release(*server, keys, archive, "1.2.0", "/update/" + platform.target + "/" + platform.arch + "/1.1.0",
                  updater::platform_keys(platform).back());

  const auto log = dir.path() / "log";
  const int status = run({installed / "telvane", server->url("/update/{{target}}/{{arch}}/{{current_version}}"),
                          keys.configured, server->ca_file(), log},
                         60);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(read_text(log), "started 1.1.0\nstarted 1.2.0\nrunning 1.2.0\n");
  EXPECT_EQ(read_text(installed / "VERSION"), "1.2.0");
  std::vector<std::string> left;
  for (const auto& e : fs::directory_iterator(installed.parent_path())) left.push_back(e.path().filename());
  EXPECT_EQ(left, std::vector<std::string>{"Telvane"});
}

}  // namespace
