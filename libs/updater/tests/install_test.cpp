#include <cstdio>
#include <map>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.hpp"
#include "updater/extract.hpp"
#include "updater/install.hpp"
#include "updater/swap.hpp"

namespace {

namespace fs = std::filesystem;
using namespace updater_test;
using E = Entry;

// Every entry below `root` with its content (files) or target (links).
std::map<std::string, std::string> tree(const fs::path& root) {
  std::map<std::string, std::string> out;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = it->path().lexically_relative(root).string();
    if (it->is_symlink()) out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory()) out[rel] = "/";
    else out[rel] = read_text(it->path());
  }
  return out;
}

std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Install : public testing::Test {
 protected:
  void SetUp() override {
    installed_ = dir_.path() / "Telvane";
    fs::create_directories(installed_ / "lib");
    write_text(installed_ / "telvane", "old program");
    write_text(installed_ / "lib" / "data", "old data");
    before_ = tree(installed_);
  }
  updater::InstallOptions options() const {
    updater::InstallOptions o;
    o.installed_dir = installed_;
    o.pkexec = dir_.path() / "no-pkexec";
    return o;
  }
  void expect_unchanged() {
    EXPECT_EQ(tree(installed_), before_);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});  // nothing left behind
  }

  TempDir dir_;
  fs::path installed_;
  std::map<std::string, std::string> before_;
};

const std::vector<Entry> kNewRelease = {
    {E::dir, "Telvane-1.2.0/", ""},
    {E::file, "Telvane-1.2.0/telvane", "new program"},
    {E::dir, "Telvane-1.2.0/lib/", ""},
    {E::file, "Telvane-1.2.0/lib/data", "new data"},
    {E::symlink, "Telvane-1.2.0/lib/link", "../telvane"},
    {E::hardlink, "Telvane-1.2.0/lib/same", "Telvane-1.2.0/telvane"},
};

TEST_F(Install, ArchiveReplacesTheInstalledCopy) {
  for (auto method : {updater::SwapMethod::exchange, updater::SwapMethod::backup}) {
    TempDir stage;
    auto top = updater::extract_bundle(make_tar_gz(kNewRelease), stage.path());
    ASSERT_TRUE(top) << top.error();
    EXPECT_EQ(top->filename(), "Telvane-1.2.0");
    auto r = updater::replace_directory(installed_, *top, method);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
    EXPECT_FALSE(fs::exists(*top));
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});
  }
}

TEST_F(Install, InstallArchiveEndToEnd) {
  auto r = updater::install_archive(make_tar_gz(kNewRelease), options());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(tree(installed_), (std::map<std::string, std::string>{{"telvane", "new program"},
                                                                    {"lib", "/"},
                                                                    {"lib/data", "new data"},
                                                                    {"lib/link", "-> ../telvane"},
                                                                    {"lib/same", "new program"}}));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});
  // "./" prefixes, as `tar -C dir .` writes them, are the same archive.
  auto dotted = kNewRelease;
  for (auto& e : dotted) e.name = "./" + e.name;
  dotted.insert(dotted.begin(), {E::dir, "./", ""});
  ASSERT_TRUE(updater::install_archive(make_tar_gz(dotted), options()));
}

TEST_F(Install, RefusesUnsafeArchivesAndChangesNothing) {
  const std::vector<std::vector<Entry>> bad = {
      {{E::dir, "T/", ""}, {E::file, "../evil", "x"}},
      {{E::dir, "T/", ""}, {E::file, "T/../../evil", "x"}},
      {{E::file, "/tmp/tv-updater-evil", "x"}},
      {{E::dir, "T/", ""}, {E::symlink, "T/etc", "/etc"}},
      {{E::dir, "T/", ""}, {E::symlink, "T/up", "../.."}},
      {{E::dir, "T/", ""}, {E::symlink, "T/up", ".."}},
      // Each link alone stays inside; together they lead out.
      {{E::dir, "T/", ""}, {E::symlink, "T/s", "."}, {E::symlink, "T/t", "s/.."}},
      // Writing through a link into the outside.
      {{E::dir, "T/", ""}, {E::symlink, "T/d", "sub"}, {E::dir, "T/sub/", ""}, {E::symlink, "T/sub/x", "../../.."},
       {E::file, "T/d/x/evil", "x"}},
      {{E::dir, "T/", ""}, {E::hardlink, "T/h", "../Telvane/telvane"}},
      {{E::dir, "T/", ""}, {E::hardlink, "T/h", "/etc/passwd"}},
      {{E::dir, "T/", ""}, {E::chardev, "T/null", ""}},
      {{E::dir, "T/", ""}, {E::fifo, "T/pipe", ""}},
      {{E::dir, "T/", ""}, {E::file, "T/a", "x"}, {E::dir, "U/", ""}},
      {{E::file, "T", "a file, not a folder"}},
      {},
  };
  for (std::size_t i = 0; i < bad.size(); ++i) {
    auto r = updater::install_archive(make_tar_gz(bad[i]), options());
    EXPECT_FALSE(r) << "case " << i;
    expect_unchanged();
  }
  EXPECT_FALSE(fs::exists("/tmp/tv-updater-evil"));
}

TEST_F(Install, RefusesDamagedArchives) {
  auto good = make_tar_gz(kNewRelease);
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  for (const auto& data : {truncated, std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}}) {
    EXPECT_FALSE(updater::install_archive(data, options()));
    expect_unchanged();
  }
}

TEST_F(Install, FailureMidwayLeavesTheOldCopy) {
  // Good files are written before the bad entry stops the unpacking.
  auto entries = kNewRelease;
  entries.push_back({E::file, "Telvane-1.2.0/../../late", "x"});
  EXPECT_FALSE(updater::install_archive(make_tar_gz(entries), options()));
  expect_unchanged();

  // The new copy vanishes after the old one was moved aside: the old one comes back.
  auto r = updater::replace_directory(installed_, dir_.path() / "missing", updater::SwapMethod::backup);
  EXPECT_FALSE(r);
  expect_unchanged();
  TempDir stage;
  auto top = updater::extract_bundle(make_tar_gz(kNewRelease), stage.path());
  ASSERT_TRUE(top);
  fs::remove_all(installed_ / "lib");
  fs::remove(installed_ / "telvane");
  fs::remove(installed_);
  EXPECT_FALSE(updater::replace_directory(installed_, *top, updater::SwapMethod::exchange));
  EXPECT_TRUE(fs::exists(*top));
}

// The privileged path: staged in the fallback place, handed to pkexec as an argument vector.
class PrivilegedInstall : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // A parent the unprivileged user cannot write, with a name a shell would mangle.
    parent_ = dir_.path() / "opt $(touch pwned) 'x'";
    installed_ = parent_ / "Telvane";
    fs::create_directories(installed_);
    write_text(installed_ / "telvane", "old program");
    stage_root_ = dir_.path() / "stage";
    fs::create_directories(stage_root_);
    ::chown(stage_root_.c_str(), kNobody, kNobody);
    args_file_ = stage_root_ / "pkexec-args";
  }

  // Runs install_archive as user nobody in a child; returns its exit status (0: installed).
  int install_as_nobody(const fs::path& pkexec) {
    auto archive = make_tar_gz(kNewRelease);
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
      updater::InstallOptions o;
      o.installed_dir = installed_;
      o.pkexec = pkexec;
      o.swap_helper = pkexec;  // any executable; the fake pkexec only records it
      o.fallback_stage_root = stage_root_;
      auto r = updater::install_archive(archive, o);
      if (!r) std::fprintf(stderr, "install as nobody: %s\n", r.error().c_str());
      ::_exit(r ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path fake_pkexec(int exit_code) {
    const auto p = dir_.path() / "fake-pkexec";
    write_text(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args_file_.string() +
                      "'\nexit " + std::to_string(exit_code) + "\n");
    fs::permissions(p, fs::perms::all);
    return p;
  }

  void expect_unchanged() {
    EXPECT_EQ(read_text(installed_ / "telvane"), "old program");
    EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Telvane"});
    auto left = names_in(stage_root_);
    std::erase(left, "pkexec-args");
    EXPECT_TRUE(left.empty()) << "the unpacked copy was left behind";
    EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
  }

  static constexpr uid_t kNobody = 65534;
  TempDir dir_;
  fs::path parent_, installed_, stage_root_, args_file_;
};

TEST_F(PrivilegedInstall, WithoutPkexecNothingChanges) {
  EXPECT_EQ(install_as_nobody(dir_.path() / "no-such-pkexec"), 1);
  expect_unchanged();
}

TEST_F(PrivilegedInstall, RefusedRequestChangesNothingAndPassesPathsAsArguments) {
  EXPECT_EQ(install_as_nobody(fake_pkexec(126)), 1);
  expect_unchanged();
  const auto args = read_text(args_file_);
  const auto first_nl = args.find('\n');
  const auto rest = args.substr(first_nl + 1);
  EXPECT_EQ(args.substr(0, first_nl), (dir_.path() / "fake-pkexec").string());
  ASSERT_TRUE(rest.starts_with(installed_.string() + "\n" + stage_root_.string() + "/.Telvane.update-"))
      << args;
  EXPECT_TRUE(rest.ends_with("/Telvane-1.2.0\n")) << args;
}

TEST(PrivilegedSwap, CopiesAcrossFilesystemsAndReplaces) {
  TempDir dir;
  const auto installed = dir.path() / "Telvane";
  fs::create_directories(installed);
  write_text(installed / "telvane", "old");
  // /dev/shm is another filesystem than the temporary directory on most machines; when it is
  // not, the same-filesystem path is taken, with the same result.
  std::error_code ec;
  const fs::path shm = fs::is_directory("/dev/shm", ec) ? "/dev/shm" : dir.path().string();
  TempDir staged_root;
  const auto staged = (shm == "/dev/shm" ? fs::path("/dev/shm") : staged_root.path()) /
                      ("tv-updater-test-" + std::to_string(::getpid()));
  fs::create_directories(staged / "lib");
  write_text(staged / "telvane", "new");
  fs::create_symlink("../telvane", staged / "lib" / "link");
  auto r = updater::privileged_swap(installed, staged);
  fs::remove_all(staged, ec);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_text(installed / "telvane"), "new");
  EXPECT_EQ(fs::read_symlink(installed / "lib" / "link"), "../telvane");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Telvane"});
  EXPECT_FALSE(updater::privileged_swap("relative", staged));
}

}  // namespace
