#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support.hpp"
#include "updater/extract.hpp"
#include "updater/install.hpp"
#include "updater/release.hpp"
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
    make_old();
    before_ = tree(installed_);
  }
  void make_old() {
    fs::remove_all(installed_);
    fs::create_directories(installed_ / "lib");
    write_text(installed_ / "telvane", "old program");
    write_text(installed_ / "lib" / "data", "old data");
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
  auto r = updater::install_archive(make_tar_gz(kNewRelease), "", options());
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
  ASSERT_TRUE(updater::install_archive(make_tar_gz(dotted), "", options()));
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
    auto r = updater::install_archive(make_tar_gz(bad[i]), "", options());
    EXPECT_FALSE(r) << "case " << i;
    expect_unchanged();
  }
  EXPECT_FALSE(fs::exists("/tmp/tv-updater-evil"));
}

TEST_F(Install, RefusesDamagedArchives) {
  auto good = make_tar_gz(kNewRelease);
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  for (const auto& data : {truncated, std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}}) {
    EXPECT_FALSE(updater::install_archive(data, "", options()));
    expect_unchanged();
  }
}

TEST_F(Install, FailureMidwayLeavesTheOldCopy) {
  // Good files are written before the bad entry stops the unpacking.
  auto entries = kNewRelease;
  entries.push_back({E::file, "Telvane-1.2.0/../../late", "x"});
  EXPECT_FALSE(updater::install_archive(make_tar_gz(entries), "", options()));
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

TEST_F(Install, FallbackKeepsTheInstalledPathFilledAtEveryStep) {
  // A new top-level entry, an old one that goes, a file and a folder that clash.
  auto entries = kNewRelease;
  entries.push_back({E::file, "Telvane-1.2.0/README", "read me"});
  write_text(installed_ / "legacy", "old only");
  fs::permissions(installed_, fs::perms::all);  // the new top folder's 0755 must replace it
  // As root: the old folder belongs to a user, the new tree to root, which must win.
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(installed_.c_str(), 65534, 65534), 0);
  }
  const auto old_tree = tree(installed_);
  auto filled = [this] {
    std::error_code ec;
    return fs::is_directory(installed_, ec) && !fs::is_empty(installed_, ec);
  };
  auto mode_and_owner = [this] {
    struct stat st {};
    ::lstat(installed_.c_str(), &st);
    return std::tuple{st.st_mode & 07777, st.st_uid};
  };

  int steps = 0;
  {
    TempDir stage;
    auto top = updater::extract_bundle(make_tar_gz(entries), stage.path());
    ASSERT_TRUE(top) << top.error();
    const auto new_tree = tree(*top);
    bool always = true;
    auto r = updater::replace_directory(installed_, *top, updater::SwapMethod::backup, [&] {
      ++steps;
      always = always && filled();
      return true;
    });
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(always);
    EXPECT_EQ(tree(installed_), new_tree);
    EXPECT_EQ(mode_and_owner(), std::tuple(0755u, root ? 0u : ::geteuid()));
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});
    EXPECT_FALSE(fs::exists(*top));
  }

  // A fault at each step in turn: undone, the path filled throughout, the new copy intact.
  ASSERT_GT(steps, 5);
  for (int fault = 1; fault <= steps; ++fault) {
    make_old();
    write_text(installed_ / "legacy", "old only");
    fs::permissions(installed_, fs::perms::all);
    if (root) {
    ASSERT_EQ(::chown(installed_.c_str(), 65534, 65534), 0);
  }
    TempDir stage;
    auto top = updater::extract_bundle(make_tar_gz(entries), stage.path());
    ASSERT_TRUE(top) << top.error();
    const auto new_tree = tree(*top);
    int step = 0;
    bool always = true;
    auto r = updater::replace_directory(installed_, *top, updater::SwapMethod::backup, [&] {
      always = always && filled();
      return ++step != fault;
    });
    EXPECT_FALSE(r) << "fault at step " << fault;
    EXPECT_TRUE(always) << "fault at step " << fault;
    EXPECT_EQ(tree(installed_), old_tree) << "fault at step " << fault;
    EXPECT_EQ(mode_and_owner(), std::tuple(0777u, root ? 65534u : ::geteuid())) << "fault at step " << fault;
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"}) << "fault at step " << fault;
    EXPECT_EQ(tree(*top), new_tree) << "fault at step " << fault;
  }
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
      auto r = updater::install_archive(archive, "the release's signature", o);
      if (!r) std::fprintf(stderr, "install as nobody: %s\n", r.error().c_str());
      ::_exit(r ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  // Records its arguments, and keeps what it was given to check.
  fs::path fake_pkexec(int exit_code) {
    const auto p = dir_.path() / "fake-pkexec";
    write_text(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args_file_.string() +
                      "'\ncp \"$3\" '" + stage_root_.string() + "/given-archive'\ncp \"$4\" '" +
                      stage_root_.string() + "/given-signature'\nexit " + std::to_string(exit_code) + "\n");
    fs::permissions(p, fs::perms::all);
    return p;
  }

  void expect_unchanged() {
    EXPECT_EQ(read_text(installed_ / "telvane"), "old program");
    EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Telvane"});
    auto left = names_in(stage_root_);
    for (const char* kept : {"pkexec-args", "given-archive", "given-signature"}) std::erase(left, kept);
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
  // The helper is given the archive and its signature, never a tree the user unpacked.
  std::vector<std::string> args;
  std::istringstream lines(read_text(args_file_));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  ASSERT_EQ(args.size(), 4u) << read_text(args_file_);
  EXPECT_EQ(args[0], (dir_.path() / "fake-pkexec").string());
  EXPECT_EQ(args[1], installed_.string());
  const auto staged = fs::path(args[2]).parent_path();
  EXPECT_TRUE(staged.string().starts_with(stage_root_.string() + "/.Telvane.update-")) << args[2];
  EXPECT_EQ(args[2], (staged / "update.tar.gz").string());
  EXPECT_EQ(args[3], (staged / "update.tar.gz.minisig").string());
  EXPECT_EQ(read_bytes(stage_root_ / "given-archive"), make_tar_gz(kNewRelease));
  EXPECT_EQ(read_text(stage_root_ / "given-signature"), "the release's signature");
}

// What telvane-update-swap does as root with what a user staged: it checks and unpacks the
// archive itself, so the installed files are root's and nobody else may change them.
class RootInstall : public testing::Test {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
    keys_ = make_key_pair(dir_.path(), "release");
    // What an earlier install by the user left: files the user owns and may write.
    installed_ = dir_.path() / "opt" / "Telvane";
    fs::create_directories(installed_ / "lib");
    write_text(installed_ / "telvane", "old program");
    write_text(installed_ / "lib" / "data", "old data");
    for (const auto& p : {installed_, installed_ / "lib", installed_ / "telvane", installed_ / "lib" / "data"}) {
      fs::permissions(p, fs::perms::all);
      ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0);
    }
    before_ = tree(installed_);
    // The user's staging folder, as install_archive fills it.
    user_dir_ = dir_.path() / "user";
    fs::create_directories(user_dir_);
    ASSERT_EQ(::chown(user_dir_.c_str(), kUser, kUser), 0);
    archive_ = user_dir_ / "update.tar.gz";
    signature_ = user_dir_ / "update.tar.gz.minisig";
  }

  // Writes `entries` as the archive with a signature by `keys`, both owned by the user.
  void stage(const std::vector<Entry>& entries, const KeyPair& keys) {
    const auto data = make_tar_gz(entries);
    write_text(archive_, std::string(data.begin(), data.end()));
    write_text(signature_, sign(keys, archive_));  // the release's Base64 text
    for (const auto& p : {archive_, signature_}) ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0);
  }

  tv::Expected<void, std::string> install() {
    auto key = updater::parse_public_key(keys_.configured);
    EXPECT_TRUE(key);
    return updater::privileged_install(installed_, archive_, signature_, *key);
  }

  void expect_unchanged() {
    EXPECT_EQ(tree(installed_), before_);
    struct stat st {};
    ASSERT_EQ(::lstat(installed_.c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(names_in(installed_.parent_path()), std::vector<std::string>{"Telvane"});
  }

  static constexpr uid_t kUser = 65534;
  TempDir dir_;
  KeyPair keys_;
  fs::path installed_, user_dir_, archive_, signature_;
  std::map<std::string, std::string> before_;
};

TEST_F(RootInstall, InstalledFilesAreRootsAndWritableOnlyByRoot) {
  auto entries = kNewRelease;
  entries.push_back({E::dir, "Telvane-1.2.0/shared/", "", 0777});
  entries.push_back({E::file, "Telvane-1.2.0/shared/open", "anyone", 0666});
  stage(entries, keys_);
  auto r = install();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
  EXPECT_EQ(read_text(installed_ / "shared" / "open"), "anyone");
  std::vector<fs::path> all = {installed_};
  for (const auto& e : fs::recursive_directory_iterator(installed_)) all.push_back(e.path());
  EXPECT_EQ(all.size(), 8u);
  for (const auto& p : all) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_uid, 0u) << p;
    EXPECT_EQ(st.st_gid, 0u) << p;
    if (!S_ISLNK(st.st_mode)) {
      EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << p;
    }
  }
  EXPECT_EQ(names_in(installed_.parent_path()), std::vector<std::string>{"Telvane"});
}

TEST_F(RootInstall, RefusesWhatDoesNotVerifyAndChangesNothing) {
  const auto other = make_key_pair(dir_.path(), "other");
  auto changed = kNewRelease;
  changed[1].content = "changed program";
  struct Case {
    const char* name;
    std::function<void()> prepare;
    const char* error;
  } cases[] = {
      {"signed with another key", [&] { stage(kNewRelease, other); }, "another key"},
      {"changed after signing",
       [&] {
         stage(kNewRelease, keys_);
         const auto data = make_tar_gz(changed);
         write_text(archive_, std::string(data.begin(), data.end()));
       },
       "does not match"},
      {"no signature", [&] {
         stage(kNewRelease, keys_);
         fs::remove(signature_);
       }, "cannot open"},
      {"a fifo for the archive",
       [&] {
         stage(kNewRelease, keys_);
         fs::remove(archive_);
         ASSERT_EQ(::mkfifo(archive_.c_str(), 0600), 0);
       },
       "not a regular file"},
      {"an archive beyond the size bound",
       [&] {
         stage(kNewRelease, keys_);
         fs::resize_file(archive_, updater::kMaxArchiveBytes + 1);  // sparse: costs no disk
       },
       "larger than"},
  };
  for (const auto& c : cases) {
    for (const auto& e : fs::directory_iterator(user_dir_)) fs::remove(e.path());
    c.prepare();
    auto r = install();
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    expect_unchanged();
  }
  stage(kNewRelease, keys_);
  auto key = updater::parse_public_key(keys_.configured);
  ASSERT_TRUE(key);
  EXPECT_FALSE(updater::privileged_install("opt/Telvane", archive_, signature_, *key));
  expect_unchanged();
}

// The helper trusts only the key it was built with, whatever it is handed.
TEST(SwapHelper, RefusesAnArchiveNotSignedWithItsBuiltInKey) {
  if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
  TempDir dir;
  const auto installed = dir.path() / "Telvane";
  fs::create_directories(installed);
  write_text(installed / "telvane", "old");
  const auto keys = make_key_pair(dir.path(), "someone");
  const auto archive = dir.path() / "update.tar.gz";
  const auto data = make_tar_gz(kNewRelease);
  write_text(archive, std::string(data.begin(), data.end()));
  const auto signature = dir.path() / "update.tar.gz.sig";
  write_text(signature, sign(keys, archive));
  EXPECT_EQ(run({TV_SWAP_HELPER, installed, archive, signature}), 1);
  EXPECT_EQ(run({TV_SWAP_HELPER, installed, archive}), 2);
  EXPECT_EQ(read_text(installed / "telvane"), "old");
  EXPECT_EQ(names_in(installed), std::vector<std::string>{"telvane"});
}

}  // namespace
