#include <gtest/gtest.h>

#include "https_server.hpp"
#include "updater/bundle.hpp"
#include "updater/release.hpp"

namespace {

namespace fs = std::filesystem;
using namespace updater_test;

std::vector<std::string> names_of(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Runs the program at `exe` (version 1.1.0) against a release 1.2.0 of `release` (a folder)
// served on loopback; returns its log: what it started as, and into what it restarted.
std::string update_and_restart(const fs::path& dir, const fs::path& exe, const fs::path& release) {
  auto server = HttpsServer::start(dir);
  if (!server) return "no openssl to make the test certificates";
  const auto keys = make_key_pair(dir, "release");
  const auto archive = dir / "Telvane-1.2.0.tar.gz";
  if (run({"tar", "-C", release.parent_path(), "-czf", archive, release.filename()}) != 0) return "tar failed";
  const auto platform = updater::build_platform();
  publish_release(*server, keys, archive, "1.2.0", "/update/" + platform.target + "/" + platform.arch + "/1.1.0",
                  updater::platform_keys(platform).back());
  const auto log = dir / "log";
  const int status = run(
      {exe, server->url("/update/{{target}}/{{arch}}/{{current_version}}"), keys.configured, server->ca_file(), log},
      60);
  return read_text(log) + "exit " + std::to_string(status) + "\n";
}

constexpr const char* kUpdated = "started 1.1.0\nstarted 1.2.0\nrunning 1.2.0\nexit 0\n";

TEST(EndToEnd, ChecksDownloadsInstallsAndRestartsIntoTheNewVersion) {
  if (!have_tool("minisign") || !have_tool("tar") || !have_tool("openssl"))
    GTEST_SKIP() << "needs minisign, tar and openssl";
  TempDir dir;
  // The installed copy, and the new release packed by tar as a release build would be.
  const auto installed = dir.path() / "opt" / "Telvane";
  const auto release = dir.path() / "build" / "Telvane-1.2.0";
  for (const auto& [where, version] : {std::pair{installed, "1.1.0"}, std::pair{release, "1.2.0"}}) {
    fs::create_directories(where);
    fs::copy_file(TV_E2E_PROGRAM, where / "telvane");
    write_text(where / "VERSION", version);
    write_text(where / updater::kBundleMarker, "");
  }
  EXPECT_EQ(update_and_restart(dir.path(), installed / "telvane", release), kUpdated);
  EXPECT_EQ(read_text(installed / "VERSION"), "1.2.0");
  EXPECT_EQ(names_of(installed.parent_path()), std::vector<std::string>{"Telvane"});
}

#if TV_INSTALLS_TELVANE
// This build tree as `cmake --install` lays it out, below a scratch DESTDIR, in a bin folder
// that holds other programs too.
class InstalledLayout : public testing::Test {
 protected:
  void SetUp() override {
    const auto log = dir_.path() / "install-log";
    ASSERT_EQ(run({"env", "DESTDIR=" + root_.string(), TV_CMAKE_COMMAND, "--install", TV_BUILD_TREE}, 120, log), 0)
        << read_text(log);
    write_text(bin_ / "other-tool", "another program");
    write_text(bin_ / "telvane-helper", "a program whose name is like ours");
    bin_before_ = names_of(bin_);
  }
  void expect_bin_unchanged() {
    EXPECT_EQ(names_of(bin_), bin_before_);
    EXPECT_EQ(read_text(bin_ / "other-tool"), "another program");
    EXPECT_EQ(read_text(bin_ / "telvane-helper"), "a program whose name is like ours");
    EXPECT_EQ(fs::read_symlink(bin_ / "telvane"), fs::path("..") / TV_BUNDLE_INSTALL_DIR / "telvane");
  }

  TempDir dir_;
  fs::path root_ = dir_.path() / "root";
  fs::path prefix_ = root_ / fs::path(TV_INSTALL_PREFIX).relative_path();
  fs::path bin_ = prefix_ / "bin";
  fs::path bundle_ = prefix_ / TV_BUNDLE_INSTALL_DIR;
  std::vector<std::string> bin_before_;
};

TEST_F(InstalledLayout, TheBundleIsAFolderOfItsOwnThatBinLinksTo) {
  ASSERT_TRUE(fs::is_directory(bundle_));
  EXPECT_EQ(fs::canonical(bin_ / "telvane"), fs::canonical(bundle_ / "telvane"));
  EXPECT_EQ(names_of(bundle_), (std::vector<std::string>{updater::kBundleMarker, "telvane", updater::kSwapHelperName}));
  // pkexec runs the helper in the bundle, where it replaces its own folder.
  const fs::path actions = TV_POLKIT_ACTIONS_DIR;
  const auto policy = read_text((actions.is_absolute() ? root_ / actions.relative_path() : prefix_ / actions) /
                                "com.quorrelight.telvane.update-swap.policy");
  const auto helper = fs::path(TV_INSTALL_PREFIX) / TV_BUNDLE_INSTALL_DIR / updater::kSwapHelperName;
  EXPECT_NE(policy.find(">" + helper.string() + "<"), std::string::npos) << policy;
}

// A packager's install with its own prefix (`cmake --install b --prefix /usr`, here a staging
// folder): the action names the helper below that prefix, not below the configured one.
TEST(InstalledWithPrefix, TheActionNamesTheHelperBelowTheInstallsPrefix) {
  const fs::path actions = TV_POLKIT_ACTIONS_DIR;
  if (actions.is_absolute()) GTEST_SKIP() << "the action goes to " << actions << ", outside any staging folder";
  TempDir dir;
  const auto prefix = dir.path() / "stage" / "usr";
  const auto log = dir.path() / "install-log";
  ASSERT_EQ(run({TV_CMAKE_COMMAND, "--install", TV_BUILD_TREE, "--prefix", prefix}, 120, log), 0) << read_text(log);
  const auto policy = read_text(prefix / actions / "com.quorrelight.telvane.update-swap.policy");
  const auto helper = prefix / TV_BUNDLE_INSTALL_DIR / updater::kSwapHelperName;
  EXPECT_NE(policy.find(">" + helper.string() + "</annotate>"), std::string::npos) << policy;
  EXPECT_TRUE(fs::is_regular_file(helper));
}

// Started through the link in bin, the program replaces its bundle and restarts into the new
// version; bin keeps every file it had.
TEST_F(InstalledLayout, AnUpdateReplacesOnlyTheBundle) {
  if (!have_tool("minisign") || !have_tool("tar") || !have_tool("openssl"))
    GTEST_SKIP() << "needs minisign, tar and openssl";
  // In place of the installed program, which needs a display and trusts only the release key,
  // its stand-in, wherever the link in bin leads.
  const auto installed = updater::bundle_dir(fs::canonical(bin_ / "telvane"));
  fs::copy_file(TV_E2E_PROGRAM, installed / "telvane", fs::copy_options::overwrite_existing);
  write_text(installed / "VERSION", "1.1.0");
  const auto release = dir_.path() / "build" / "Telvane-1.2.0";
  fs::create_directories(release);
  fs::copy_file(TV_E2E_PROGRAM, release / "telvane");
  write_text(release / "VERSION", "1.2.0");
  write_text(release / updater::kBundleMarker, "");

  EXPECT_EQ(update_and_restart(dir_.path(), bin_ / "telvane", release), kUpdated);
  expect_bin_unchanged();
  EXPECT_EQ(read_text(bundle_ / "VERSION"), "1.2.0");
  EXPECT_EQ(names_of(bundle_.parent_path()), std::vector<std::string>{bundle_.filename()});  // no staging left
}

#ifdef TV_TEST_SWAP_HELPER
// The installed helper, here as the tests build it (the test key, installed version 1.1.0),
// replaces only its bundle.
TEST_F(InstalledLayout, TheHelperReplacesOnlyTheBundle) {
  if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
  const auto helper = bundle_ / updater::kSwapHelperName;
  fs::copy_file(TV_TEST_SWAP_HELPER, helper, fs::copy_options::overwrite_existing);
  const fs::path key = TV_TEST_SWAP_KEY;
  const KeyPair keys{key.string() + ".pub", key.string() + ".key", ""};
  const auto archive = dir_.path() / "update.tar.gz";
  const auto data = make_tar_gz({{Entry::dir, "telvane/", ""},
                                 {Entry::file, std::string("telvane/") + updater::kBundleMarker, ""},
                                 {Entry::file, "telvane/telvane", "new program"},
                                 {Entry::file, std::string("telvane/") + updater::kSwapHelperName, "new helper"}});
  write_text(archive, std::string(data.begin(), data.end()));
  const auto signature = dir_.path() / "update.tar.gz.minisig";
  write_text(signature, sign(keys, archive, false, "version:1.2.0"));
  const auto output = dir_.path() / "output";
  EXPECT_EQ(run({helper, bin_, archive, signature}, 30, output), 1);
  EXPECT_EQ(read_text(output), "this helper installs only into " + bundle_.string() + "\n");
  expect_bin_unchanged();
  ASSERT_EQ(run({helper, bundle_, archive, signature}, 30, output), 0) << read_text(output);
  EXPECT_EQ(read_text(bin_ / "telvane"), "new program");  // through the link
  expect_bin_unchanged();
}
#endif
#else
// Without the window program there is nothing to update: the install puts in nothing of the
// updater (no helper, marker or polkit action), here nothing at all.
TEST(InstalledLayout, WithoutTheProgramNothingOfTheUpdater) {
  TempDir dir;
  const auto root = dir.path() / "root";
  const auto log = dir.path() / "install-log";
  ASSERT_EQ(run({"env", "DESTDIR=" + root.string(), TV_CMAKE_COMMAND, "--install", TV_BUILD_TREE}, 120, log), 0)
      << read_text(log);
  std::vector<std::string> installed;
  if (fs::exists(root)) {
    for (const auto& e : fs::recursive_directory_iterator(root)) {
      if (!e.is_directory()) installed.push_back(e.path().lexically_relative(root));
    }
  }
  EXPECT_EQ(installed, std::vector<std::string>{}) << read_text(log);
}
#endif

}  // namespace
