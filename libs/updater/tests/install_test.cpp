/*
 * Tests the updater's install path against real temporary folders: unpacking a signed tar.gz into
 * staging, checking the bundle marker, the signed version and the size caps, then swapping the
 * staged tree into place. The Install fixture rebuilds an old installed copy before each case.
 * tree() and names_in() then show that every refusal leaves the old copy and its parent folder
 * exactly as they were. PrivilegedInstall and RootInstall cover the hand-off to pkexec and the
 * root-side privileged_install, dropping to uid 65534 in forked children or as file owner.
 * SwapHelper tests run the built helper binary itself. Cases that need root, minisign or a mount
 * are skipped rather than failed.
 */
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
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
  // Keys are paths relative to root. Links map to "-> target", folders to "/", and files to their
  // text, so two maps are equal only when names, kinds, contents and link targets all match.
  std::map<std::string, std::string> out;
  // The iterator does not follow symlinks by default, so a link to a folder appears once as a link
  // and is not entered.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const auto rel = it->path().lexically_relative(root).string();
    if (it->is_symlink())
      out[rel] = "-> " + fs::read_symlink(it->path()).string();
    else if (it->is_directory())
      out[rel] = "/";
    else
      out[rel] = read_text(it->path());
  }
  return out;
}

// Names are sorted so that comparisons with literal vectors do not depend on directory order.
std::vector<std::string> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class Install : public testing::Test {
 protected:
  // before_ is the snapshot that expect_unchanged compares against.
  void SetUp() override {
    installed_ = dir_.path() / "Telvane";
    make_old();
    before_ = tree(installed_);
  }
  // Removes whatever is there first, so loops can call it to reset. The empty marker file is what
  // makes the folder count as a bundle.
  void make_old() {
    fs::remove_all(installed_);
    fs::create_directories(installed_ / "lib");
    write_text(installed_ / "telvane", "old program");
    write_text(installed_ / "lib" / "data", "old data");
    write_text(installed_ / updater::kBundleMarker, "");
  }
  // Installed version 1.1.0, trusting key_.
  updater::InstallOptions options() const {
    updater::InstallOptions o;
    o.installed_dir = installed_;
    // Points at a path inside dir_ that is never created.
    o.pkexec = dir_.path() / "no-pkexec";
    // Dereferences without checking, on the assumption that the test key and the literal version
    // always parse.
    o.key = *updater::parse_public_key(key_.configured);
    o.installed_version = *updater::parse_version("1.1.0");
    return o;
  }
  // install_archive with `archive` signed by key_ over `trusted`.
  tv::Expected<void, std::string> install(const std::vector<std::uint8_t>& archive, const updater::InstallOptions& o,
                                          const std::string& trusted = "version:1.2.0") {
    // Signs the exact archive bytes with key_. The default trusted comment, "version:1.2.0", is
    // newer than the installed 1.1.0.
    return updater::install_archive(archive, key_.sign(archive, trusted), o);
  }
  tv::Expected<void, std::string> install(const std::vector<std::uint8_t>& archive) {
    return install(archive, options());
  }
  // Besides the tree, checks that the parent folder holds only the install, so no staging or
  // backup folder was left behind.
  void expect_unchanged() {
    EXPECT_EQ(tree(installed_), before_);
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});  // nothing left behind
  }

  TempDir dir_;
  MemoryKey key_ = MemoryKey::make();
  fs::path installed_;
  std::map<std::string, std::string> before_;
};

// One top folder holding the marker, a relative symlink that stays inside, and a hard link to the
// program. After install, the hard link reads back as "new program".
const std::vector<Entry> kNewRelease = {
    {E::dir, "Telvane-1.2.0/", ""},
    {E::file, std::string("Telvane-1.2.0/") + updater::kBundleMarker, ""},
    {E::file, "Telvane-1.2.0/telvane", "new program"},
    {E::dir, "Telvane-1.2.0/lib/", ""},
    {E::file, "Telvane-1.2.0/lib/data", "new data"},
    {E::symlink, "Telvane-1.2.0/lib/link", "../telvane"},
    {E::hardlink, "Telvane-1.2.0/lib/same", "Telvane-1.2.0/telvane"},
};

TEST_F(Install, ArchiveReplacesTheInstalledCopy) {
  // The second pass replaces the copy the first pass installed. Each pass extracts into its own
  // fresh TempDir.
  for (auto method : {updater::SwapMethod::exchange, updater::SwapMethod::backup}) {
    TempDir stage;
    // Returns the path of the single top folder it unpacked.
    auto top = updater::extract_bundle(make_tar_gz(kNewRelease), stage.path());
    ASSERT_TRUE(top) << top.error();
    EXPECT_EQ(top->filename(), "Telvane-1.2.0");
    auto r = updater::replace_directory(installed_, *top, method);
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
    // The staged top folder is moved into place, not copied.
    EXPECT_FALSE(fs::exists(*top));
    // No backup of the old copy remains beside it.
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});
  }
}

TEST_F(Install, InstallArchiveEndToEnd) {
  auto r = install(make_tar_gz(kNewRelease));
  ASSERT_TRUE(r) << r.error();
  // The hard link "lib/same" shows up as a file with the program's content, and the symlink keeps
  // its relative target.
  EXPECT_EQ(tree(installed_), (std::map<std::string, std::string>{{updater::kBundleMarker, ""},
                                                                  {"telvane", "new program"},
                                                                  {"lib", "/"},
                                                                  {"lib/data", "new data"},
                                                                  {"lib/link", "-> ../telvane"},
                                                                  {"lib/same", "new program"}}));
  EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});
  // "./" prefixes, as `tar -C dir .` writes them, are the same archive.
  auto dotted = kNewRelease;
  for (auto& e : dotted) e.name = "./" + e.name;
  // Also adds the "./" entry for the archive root, as tar writes it.
  dotted.insert(dotted.begin(), {E::dir, "./", ""});
  ASSERT_TRUE(install(make_tar_gz(dotted)));
}

// Installed by hand into a shared folder such as /usr/bin, the program must not make an
// update replace that folder and everything else in it.
TEST_F(Install, RefusesAFolderWithoutTheBundleMarker) {
  // The refusal text must match exactly, including the folder path.
  const std::string refusal =
      "not replacing " + installed_.string() + ": it holds no TELVANE-BUNDLE file, so it is not a Telvane bundle";
  struct Case {
    const char* name;
    std::function<void()> unmark;
  } cases[] = {
      {"no marker", [&] { fs::remove(installed_ / updater::kBundleMarker); }},
      {"a folder of that name",
       [&] {
         fs::remove(installed_ / updater::kBundleMarker);
         // A folder bearing the marker's name must not count as the marker.
         fs::create_directory(installed_ / updater::kBundleMarker);
       }},
  };
  for (const auto& c : cases) {
    // Each case rebuilds the folder with an unrelated extra file, which must survive the refusal.
    make_old();
    write_text(installed_ / "other-tool", "another program");
    c.unmark();
    // Snapshot retaken after unmarking, so expect_unchanged compares with the unmarked state.
    before_ = tree(installed_);
    auto r = install(make_tar_gz(kNewRelease));
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), refusal) << c.name;
    expect_unchanged();
  }
}

TEST_F(Install, RefusesAReleaseWithoutTheBundleMarker) {
  auto entries = kNewRelease;
  // Drops only the marker entry; everything else in the release stays.
  std::erase_if(entries, [](const Entry& e) { return e.name.ends_with(updater::kBundleMarker); });
  auto r = install(make_tar_gz(entries));
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error(), "the update's top folder holds no TELVANE-BUNDLE file");
  expect_unchanged();
}

// The version that counts is the one the signature vouches for, whatever the release's
// description says.
TEST_F(Install, InstallsOnlyANewerSignedVersion) {
  const auto archive = make_tar_gz(kNewRelease);
  // A second key whose signatures must be rejected even though their comment names a newer
  // version.
  const auto other = MemoryKey::make();
  struct Case {
    const char* name;
    std::string signature;
    const char* error;
  } cases[] = {
      {"an older release", key_.sign(archive, "version:1.0.0"),
       "the update's version 1.0.0 is not newer than the installed 1.1.0"},
      {"the installed release again", key_.sign(archive, "version:1.1.0"),
       "the update's version 1.1.0 is not newer than the installed 1.1.0"},
      {"a pre-release of the installed one", key_.sign(archive, "version:1.1.0-rc.1"),
       "the update's version 1.1.0-rc.1 is not newer than the installed 1.1.0"},
      // minisign's default comment, for a file whose name holds a version
      {"a version only in the file name",
       key_.sign(archive, "timestamp:1718000000\tfile:Telvane version:9.0.0.tar.gz\thashed"),
       "the signed comment names no version"},
      {"signed with another key", other.sign(archive, "version:1.2.0"),
       "the update's signature is not valid: signature was made with another key"},
      {"no signature", "", "the update's signature is not valid: signature is not a minisign signature file"},
  };
  // Each case must fail with its exact message and leave the install untouched.
  for (const auto& c : cases) {
    auto r = updater::install_archive(archive, c.signature, options());
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    expect_unchanged();
  }
  // 1.1.1 is newer than 1.1.0 by patch level only, and is accepted even though the archive's top
  // folder is named for 1.2.0.
  auto r = updater::install_archive(archive, key_.sign(archive, "version:1.1.1"), options());
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
}

TEST_F(Install, RefusesUnsafeArchivesAndChangesNothing) {
  // Cases in order: parent traversal, traversal after a name, an absolute path, symlinks pointing
  // out (absolute, two levels, one level), two links that chain out, a file written through a link
  // chain, hard links to outside paths, a device, a fifo, two top folders, a top that is a file,
  // and an empty archive.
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
      {{E::dir, "T/", ""},
       {E::symlink, "T/d", "sub"},
       {E::dir, "T/sub/", ""},
       {E::symlink, "T/sub/x", "../../.."},
       {E::file, "T/d/x/evil", "x"}},
      {{E::dir, "T/", ""}, {E::hardlink, "T/h", "../Telvane/telvane"}},
      {{E::dir, "T/", ""}, {E::hardlink, "T/h", "/etc/passwd"}},
      {{E::dir, "T/", ""}, {E::chardev, "T/null", ""}},
      {{E::dir, "T/", ""}, {E::fifo, "T/pipe", ""}},
      {{E::dir, "T/", ""}, {E::file, "T/a", "x"}, {E::dir, "U/", ""}},
      {{E::file, "T", "a file, not a folder"}},
      {},
  };
  // Cases are unnamed, so the index identifies the failing one.
  for (std::size_t i = 0; i < bad.size(); ++i) {
    auto r = install(make_tar_gz(bad[i]));
    ASSERT_FALSE(r) << "case " << i;
    // Refused by the unpacking itself, not only for a missing marker.
    EXPECT_EQ(r.error().find(updater::kBundleMarker), std::string::npos) << "case " << i << ": " << r.error();
    expect_unchanged();
  }
  // The absolute-path entry must not have been written anywhere.
  EXPECT_FALSE(fs::exists("/tmp/tv-updater-evil"));
}

TEST_F(Install, RefusesDamagedArchives) {
  auto good = make_tar_gz(kNewRelease);
  // Half of a valid gzip stream, followed by four bytes that are no gzip at all.
  std::vector<std::uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 2));
  for (const auto& data : {truncated, std::vector<std::uint8_t>{'n', 'o', 'p', 'e'}}) {
    auto r = install(data);
    ASSERT_FALSE(r);
    // Both inputs must fail in decoding, before the marker check is ever reached.
    EXPECT_EQ(r.error().find(updater::kBundleMarker), std::string::npos) << r.error();
    expect_unchanged();
  }
}

TEST_F(Install, RefusesArchivesBeyondTheCapsBeforeWritingAndChangesNothing) {
  // File content totals 600 + 400 = 1,000 bytes over 4 entries (the folder and the empty marker
  // count as entries). So limits of {1000, 4} accept, and one less of either refuses.
  const std::vector<Entry> at_caps = {{E::dir, "T/", ""},
                                      {E::file, std::string("T/") + updater::kBundleMarker, ""},
                                      {E::file, "T/a", std::string(600, 'a')},
                                      {E::file, "T/b", std::string(400, 'b')}};  // 4 entries, 1,000 bytes
  struct Case {
    const char* name;
    updater::ExtractLimits limits;
    std::vector<Entry> entries;
    const char* error;  // nullptr: accepted
  } cases[] = {
      {"at both caps", {1000, 4}, at_caps, nullptr},
      {"one byte over", {999, 4}, at_caps, "the update unpacks to more than 999 bytes"},
      {"one entry over", {1000, 3}, at_caps, "the update holds more than 3 entries"},
      // 16 MiB of zeros pack into some 16 KiB.
      {"a small archive that expands",
       {1u << 20, 10},
       {{E::dir, "T/", ""}, {E::file, "T/zeros", std::string(16u << 20, '\0')}},
       "the update unpacks to more than 1048576 bytes"},
  };
  for (const auto& c : cases) {
    const auto archive = make_tar_gz(c.entries);
    TempDir stage;
    // extract_bundle is called directly so the test can check that the stage stayed empty.
    // install_archive must then report the same message.
    auto top = updater::extract_bundle(archive, stage.path(), c.limits);
    auto o = options();
    o.limits = c.limits;
    auto r = install(archive, o);
    if (!c.error) {
      EXPECT_TRUE(top) << c.name << ": " << top.error();
      EXPECT_TRUE(r) << c.name << ": " << r.error();
      // A success replaced the install, so the old copy is rebuilt before the next case.
      make_old();
      continue;
    }
    ASSERT_FALSE(top) << c.name;
    EXPECT_EQ(top.error(), c.error) << c.name;
    // Proves the caps are checked before any file is written.
    EXPECT_TRUE(fs::is_empty(stage.path())) << c.name << ": written before the refusal";
    ASSERT_FALSE(r) << c.name;
    EXPECT_EQ(r.error(), c.error) << c.name;
    expect_unchanged();
  }
}

// The free space is checked before writing: the unpacking cannot fill the filesystem.
TEST_F(Install, RefusesAnArchiveLargerThanTheFreeSpace) {
  // Mounting the small tmpfs needs root.
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount a small filesystem";
  const auto archive = make_tar_gz({{E::dir, "T/", ""}, {E::file, "T/zeros", std::string(2u << 20, '\0')}});
  const auto signature = key_.sign(archive, "version:1.2.0");
  const auto small = dir_.path() / "small";
  fs::create_directories(small);
  // In a mount namespace of its own, so that the filesystem goes with the child.
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Marking / recursively private first keeps the new mount from propagating back out. Exit
    // status 77 tells the parent that mounting is not possible here.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("tv-updater-test", small.c_str(), "tmpfs", 0, "size=1m") != 0)
      ::_exit(77);
    // The install sits on a 1 MiB tmpfs while the archive unpacks to 2 MiB of zeros.
    const auto installed = small / "Telvane";
    fs::create_directories(installed);
    write_text(installed / "telvane", "old program");
    write_text(installed / updater::kBundleMarker, "");
    auto o = options();
    o.installed_dir = installed;
    auto r = updater::install_archive(archive, signature, o);
    // _exit, not exit, so the forked copy of the test runner runs no exit handlers or destructors.
    // The exit code carries the result to the parent.
    if (r) ::_exit(1);
    std::fprintf(stderr, "%s\n", r.error().c_str());
    // The refusal must name the mount point as the place lacking space.
    if (!r.error().starts_with("not enough free space in " + small.string())) ::_exit(2);
    if (read_text(installed / "telvane") != "old program" || names_in(small) != std::vector<std::string>{"Telvane"})
      ::_exit(3);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  // 77 comes only from the mount setup failing in the child.
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "cannot mount a tmpfs here";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: installed, 2: another error, 3: the old tree changed";
}

TEST_F(Install, FailureMidwayLeavesTheOldCopy) {
  // Good files are written before the bad entry stops the unpacking.
  auto entries = kNewRelease;
  // Two ".." components climb out of the staging folder; the entries before it have already been
  // written by then.
  entries.push_back({E::file, "Telvane-1.2.0/../../late", "x"});
  EXPECT_FALSE(install(make_tar_gz(entries)));
  expect_unchanged();

  // The new copy vanishes after the old one was moved aside: the old one comes back.
  auto r = updater::replace_directory(installed_, dir_.path() / "missing", updater::SwapMethod::backup);
  EXPECT_FALSE(r);
  expect_unchanged();
  TempDir stage;
  auto top = updater::extract_bundle(make_tar_gz(kNewRelease), stage.path());
  ASSERT_TRUE(top);
  // With the install removed, the exchange fails and the staged top must remain where it was.
  fs::remove_all(installed_);
  EXPECT_FALSE(updater::replace_directory(installed_, *top, updater::SwapMethod::exchange));
  EXPECT_TRUE(fs::exists(*top));
}

TEST_F(Install, FallbackKeepsTheInstalledPathFilledAtEveryStep) {
  // A new top-level entry, an old one that goes, a file and a folder that clash.
  auto entries = kNewRelease;
  entries.push_back({E::file, "Telvane-1.2.0/README", "read me"});
  write_text(installed_ / "legacy", "old only");
  // Mode 0777 on the old folder, so the test can tell whether the new top's 0755 took its place.
  fs::permissions(installed_, fs::perms::all);  // the new top folder's 0755 must replace it
  // As root: the old folder belongs to a user, the new tree to root, which must win.
  const bool root = ::geteuid() == 0;
  if (root) {
    // uid 65534 owns the old folder, so the test can see ownership change to root.
    ASSERT_EQ(::chown(installed_.c_str(), 65534, 65534), 0);
  }
  const auto old_tree = tree(installed_);
  // Uses the error_code overloads so a missing path counts as not filled instead of throwing.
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
    // The callback runs at each step of the swap. Here it always returns true; it counts the steps
    // and checks that the path is filled at every one.
    auto r = updater::replace_directory(installed_, *top, updater::SwapMethod::backup, [&] {
      ++steps;
      always = always && filled();
      return true;
    });
    ASSERT_TRUE(r) << r.error().message;
    EXPECT_TRUE(always);
    EXPECT_EQ(tree(installed_), new_tree);
    // After success: mode 0755 from the new top folder, and owner root when running as root,
    // otherwise the current user.
    EXPECT_EQ(mode_and_owner(), std::tuple(0755u, root ? 0u : ::geteuid()));
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"});
    EXPECT_FALSE(fs::exists(*top));
  }

  // A fault at each step in turn: undone, the path filled throughout, the new copy intact.
  ASSERT_GT(steps, 5);
  // Reruns the swap once per step, injecting a fault at that step. Every run must roll back fully,
  // keep the path filled, and leave the staged tree intact.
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
      // Returns false exactly once, on call number `fault`. For example, fault 3 lets steps 1 and
      // 2 pass and fails the third.
      return ++step != fault;
    });
    EXPECT_FALSE(r) << "fault at step " << fault;
    EXPECT_TRUE(always) << "fault at step " << fault;
    EXPECT_EQ(tree(installed_), old_tree) << "fault at step " << fault;
    // The old folder's mode 0777 and its owner must be restored along with its content.
    EXPECT_EQ(mode_and_owner(), std::tuple(0777u, root ? 65534u : ::geteuid())) << "fault at step " << fault;
    EXPECT_EQ(names_in(dir_.path()), std::vector<std::string>{"Telvane"}) << "fault at step " << fault;
    EXPECT_EQ(tree(*top), new_tree) << "fault at step " << fault;
  }
}

// The privileged path: staged in the fallback place, handed to pkexec as an argument vector.
class PrivilegedInstall : public testing::Test {
 protected:
  void SetUp() override {
    // Dropping to another user needs root.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to drop to another user";
    // Lets the unprivileged child reach the paths below dir_.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
    // A parent the unprivileged user cannot write, with a name a shell would mangle.
    parent_ = dir_.path() / "opt $(touch pwned) 'x'";
    installed_ = parent_ / "Telvane";
    fs::create_directories(installed_);
    write_text(installed_ / "telvane", "old program");
    write_text(installed_ / updater::kBundleMarker, "");
    stage_root_ = dir_.path() / "stage";
    fs::create_directories(stage_root_);
    ::chown(stage_root_.c_str(), kNobody, kNobody);
    args_file_ = stage_root_ / "pkexec-args";
  }

  // Runs install_archive as user nobody in a child; returns its exit status (0: installed).
  int install_as_nobody(const fs::path& pkexec) {
    const auto archive = make_tar_gz(kNewRelease);
    const auto signature = signature_of(archive);
    pid_t pid = ::fork();
    if (pid == 0) {
      // setgid must come before setuid, because once the uid is dropped the group can no longer be
      // changed. Exit 99 marks a failed drop.
      if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(99);
      updater::InstallOptions o;
      o.installed_dir = installed_;
      o.pkexec = pkexec;
      o.swap_helper = pkexec;  // any executable; the fake pkexec only records it
      o.fallback_stage_root = stage_root_;
      o.key = *updater::parse_public_key(key_.configured);
      o.installed_version = *updater::parse_version("1.1.0");
      auto r = updater::install_archive(archive, signature, o);
      if (!r) std::fprintf(stderr, "install as nobody: %s\n", r.error().c_str());
      ::_exit(r ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Returns -1 when the child did not exit normally, for example when it was killed.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string signature_of(const std::vector<std::uint8_t>& archive) const {
    return key_.sign(archive, "version:1.2.0");
  }

  // Records its arguments, and keeps what it was given to check.
  fs::path fake_pkexec(int exit_code) {
    // The script writes each argument on its own line to args_file_, copies $3 and $4 into the
    // staging root, then exits with exit_code. $1 is the swap helper, which here is this same
    // script.
    const auto p = dir_.path() / "fake-pkexec";
    write_text(p, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + args_file_.string() +
                      "'\ncp \"$3\" '" + stage_root_.string() + "/given-archive'\ncp \"$4\" '" + stage_root_.string() +
                      "/given-signature'\nexit " + std::to_string(exit_code) + "\n");
    // Must be executable to be run.
    fs::permissions(p, fs::perms::all);
    return p;
  }

  void expect_unchanged() {
    EXPECT_EQ(read_text(installed_ / "telvane"), "old program");
    EXPECT_EQ(names_in(parent_), std::vector<std::string>{"Telvane"});
    auto left = names_in(stage_root_);
    // Ignores the files the fake script itself writes; anything else in the stage is a leftover.
    for (const char* kept : {"pkexec-args", "given-archive", "given-signature"}) std::erase(left, kept);
    EXPECT_TRUE(left.empty()) << "the unpacked copy was left behind";
    EXPECT_FALSE(fs::exists(dir_.path() / "pwned"));
  }

  static constexpr uid_t kNobody = 65534;
  TempDir dir_;
  MemoryKey key_ = MemoryKey::make();
  fs::path parent_, installed_, stage_root_, args_file_;
};

TEST_F(PrivilegedInstall, WithoutPkexecNothingChanges) {
  // A pkexec path that does not exist makes install_archive fail, and the child exits 1.
  EXPECT_EQ(install_as_nobody(dir_.path() / "no-such-pkexec"), 1);
  expect_unchanged();
}

TEST_F(PrivilegedInstall, RefusedRequestChangesNothingAndPassesPathsAsArguments) {
  // The fake exits with 126, which install_archive treats as a failure.
  EXPECT_EQ(install_as_nobody(fake_pkexec(126)), 1);
  expect_unchanged();
  // The helper is given the archive and its signature, never a tree the user unpacked.
  std::vector<std::string> args;
  std::istringstream lines(read_text(args_file_));
  for (std::string line; std::getline(lines, line);) args.push_back(line);
  // Exactly four arguments: the helper, the install folder, the archive and the signature.
  ASSERT_EQ(args.size(), 4u) << read_text(args_file_);
  EXPECT_EQ(args[0], (dir_.path() / "fake-pkexec").string());
  EXPECT_EQ(args[1], installed_.string());
  const auto staged = fs::path(args[2]).parent_path();
  // The staging folder is a hidden, uniquely suffixed folder under the fallback root.
  EXPECT_TRUE(staged.string().starts_with(stage_root_.string() + "/.Telvane.update-")) << args[2];
  EXPECT_EQ(args[2], (staged / "update.tar.gz").string());
  EXPECT_EQ(args[3], (staged / "update.tar.gz.minisig").string());
  // The helper must receive byte for byte the same archive that was signed.
  EXPECT_EQ(read_bytes(stage_root_ / "given-archive"), make_tar_gz(kNewRelease));
  EXPECT_EQ(read_text(stage_root_ / "given-signature"), signature_of(make_tar_gz(kNewRelease)));
}

// What telvane-update-swap does as root with what a user staged: it checks and unpacks the
// archive itself, so the installed files are root's and nobody else may change them.
class RootInstall : public testing::Test {
 protected:
  void SetUp() override {
    // Needs root to chown files and a minisign binary to sign.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root";
    if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
    keys_ = make_key_pair(dir_.path(), "release");
    // The helper reads what the user staged with the user's rights.
    fs::permissions(dir_.path(), fs::perms::owner_all | fs::perms::others_exec);
    // What an earlier install by the user left: files the user owns and may write.
    installed_ = dir_.path() / "opt" / "Telvane";
    fs::create_directories(installed_ / "lib");
    write_text(installed_ / "telvane", "old program");
    write_text(installed_ / "lib" / "data", "old data");
    write_text(installed_ / updater::kBundleMarker, "");
    // Every installed path is 0777 and owned by uid 65534, the state an install by that user would
    // leave.
    for (const auto& p : {installed_, installed_ / "lib", installed_ / "telvane", installed_ / "lib" / "data",
                          installed_ / updater::kBundleMarker}) {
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

  // Writes `entries` as the archive with a signature by `keys` over `trusted`, both owned by
  // the user.
  void stage(const std::vector<Entry>& entries, const KeyPair& keys, const std::string& trusted = "version:1.2.0") {
    const auto data = make_tar_gz(entries);
    write_text(archive_, std::string(data.begin(), data.end()));
    write_text(signature_, sign(keys, archive_, false, trusted));  // the release's Base64 text
    // Owned by the user so that reading them with the user's rights works.
    for (const auto& p : {archive_, signature_}) ASSERT_EQ(::chown(p.c_str(), kUser, kUser), 0);
  }

  // A helper of version 1.1.0 serving installed_, asked by the user.
  updater::HelperTrust trust() const {
    updater::HelperTrust t;
    t.install_dir = installed_;
    t.installed_version = *updater::parse_version("1.1.0");
    auto key = updater::parse_public_key(keys_.configured);
    EXPECT_TRUE(key);
    if (key) t.key = *key;
    // These ids are the rights used when reading the staged archive and signature.
    t.reader_uid = kUser;
    t.reader_gid = kUser;
    return t;
  }

  tv::Expected<void, std::string> install(const fs::path& target) {
    return updater::privileged_install(trust(), target, archive_, signature_);
  }
  tv::Expected<void, std::string> install() { return install(installed_); }

  void expect_unchanged() {
    EXPECT_EQ(tree(installed_), before_);
    struct stat st {};
    ASSERT_EQ(::lstat(installed_.c_str(), &st), 0);
    // The folder still belongs to the user, which shows it was not replaced.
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
  // World-writable entries, to check that the install strips group and other write bits.
  entries.push_back({E::dir, "Telvane-1.2.0/shared/", "", 0777});
  entries.push_back({E::file, "Telvane-1.2.0/shared/open", "anyone", 0666});
  stage(entries, keys_);
  auto r = install();
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
  EXPECT_EQ(read_text(installed_ / "shared" / "open"), "anyone");
  std::vector<fs::path> all = {installed_};
  for (const auto& e : fs::recursive_directory_iterator(installed_)) all.push_back(e.path());
  // Nine paths: the folder, the marker, telvane, lib, lib/data, lib/link, lib/same, shared and
  // shared/open.
  EXPECT_EQ(all.size(), 9u);
  for (const auto& p : all) {
    struct stat st {};
    ASSERT_EQ(::lstat(p.c_str(), &st), 0) << p;
    EXPECT_EQ(st.st_uid, 0u) << p;
    EXPECT_EQ(st.st_gid, 0u) << p;
    // Symlink mode bits are skipped, since link permissions are not meaningful.
    if (!S_ISLNK(st.st_mode)) {
      EXPECT_EQ(st.st_mode & (S_IWGRP | S_IWOTH), 0u) << p;
    }
  }
  EXPECT_EQ(names_in(installed_.parent_path()), std::vector<std::string>{"Telvane"});
}

TEST_F(RootInstall, RefusesWhatDoesNotVerifyAndChangesNothing) {
  const auto other = make_key_pair(dir_.path(), "other");
  auto changed = kNewRelease;
  // changed[1] is the marker entry. Giving it content alters the archive bytes, so the earlier
  // signature no longer matches.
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
      {"no signature",
       [&] {
         stage(kNewRelease, keys_);
         fs::remove(signature_);
       },
       "cannot read"},
      {"an older release", [&] { stage(kNewRelease, keys_, "version:1.0.0"); },
       "1.0.0 is not newer than the installed 1.1.0"},
      {"the installed release again", [&] { stage(kNewRelease, keys_, "version:1.1.0"); }, "not newer"},
      {"a pre-release of the installed one", [&] { stage(kNewRelease, keys_, "version:1.1.0-rc.1"); }, "not newer"},
      {"no signed version", [&] { stage(kNewRelease, keys_, "release Telvane-1.2.0.tar.gz"); }, "names no version"},
      {"minisign's default comment, the file named with a version",
       [&] { stage(kNewRelease, keys_, "timestamp:1718000000\tfile:Telvane version:9.0.0.tar.gz\thashed"); },
       "names no version"},
      {"a fifo for the archive",
       [&] {
         stage(kNewRelease, keys_);
         fs::remove(archive_);
         ASSERT_EQ(::mkfifo(archive_.c_str(), 0600), 0);
         ASSERT_EQ(::chown(archive_.c_str(), kUser, kUser), 0);
       },
       "not a regular file"},
      {"an archive beyond the size bound",
       [&] {
         stage(kNewRelease, keys_);
         // Sparse growth past the bound costs no disk space.
         fs::resize_file(archive_, updater::kMaxArchiveBytes + 1);  // sparse: costs no disk
       },
       "larger than"},
  };
  for (const auto& c : cases) {
    // Clears the user's staging folder between cases.
    for (const auto& e : fs::directory_iterator(user_dir_)) fs::remove(e.path());
    c.prepare();
    auto r = install();
    ASSERT_FALSE(r) << c.name;
    EXPECT_NE(r.error().find(c.error), std::string::npos) << c.name << ": " << r.error();
    expect_unchanged();
  }
  stage(kNewRelease, keys_);
  // A relative target is refused even though it names the right folder from some working
  // directory.
  EXPECT_FALSE(install("opt/Telvane"));
  expect_unchanged();
}

TEST_F(RootInstall, ReplacesNoFolderButItsOwn) {
  stage(kNewRelease, keys_);
  const auto other = installed_.parent_path() / "Other";
  fs::create_directories(other / "bin");
  write_text(other / "bin" / "tool", "another program");
  const auto other_before = tree(other);
  const auto parent_before = names_in(installed_.parent_path());
  // A sibling folder, the parent folder and a subfolder of the install are all refused with the
  // same text.
  for (const auto& target : {other, installed_.parent_path(), installed_ / "lib"}) {
    auto r = install(target);
    ASSERT_FALSE(r) << target;
    EXPECT_EQ(r.error(), "this helper installs only into " + installed_.string()) << target;
    EXPECT_EQ(tree(other), other_before) << target;
    EXPECT_EQ(tree(installed_), before_) << target;
    EXPECT_EQ(names_in(installed_.parent_path()), parent_before) << target;
  }
  ASSERT_TRUE(install(installed_));
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
}

// Missing, or behind a folder only root may enter: the user learns nothing from the answer.
TEST_F(RootInstall, OneTextForEveryFileTheUserCannotRead) {
  stage(kNewRelease, keys_);
  const auto hidden = dir_.path() / "root-only";
  fs::create_directories(hidden);
  fs::permissions(hidden, fs::perms::owner_all);
  const auto root_file = user_dir_ / "root-only-file";
  for (const auto& copy : {hidden / "update.tar.gz", hidden / "update.tar.gz.minisig", root_file})
    fs::copy_file(copy.filename() == "update.tar.gz" ? archive_ : signature_, copy);
  // The file in the user's own folder is readable by root only.
  fs::permissions(root_file, fs::perms::owner_read | fs::perms::owner_write);
  struct Case {
    fs::path archive, signature, unreadable;
  } cases[] = {
      {archive_, user_dir_ / "missing", user_dir_ / "missing"},
      {archive_, hidden / "update.tar.gz.minisig", hidden / "update.tar.gz.minisig"},  // a valid signature
      {archive_, hidden / "missing", hidden / "missing"},
      {archive_, root_file, root_file},
      {hidden / "update.tar.gz", signature_, hidden / "update.tar.gz"},
  };
  for (const auto& c : cases) {
    auto r = updater::privileged_install(trust(), installed_, c.archive, c.signature);
    ASSERT_FALSE(r) << c.unreadable;
    // The message is identical whether the file is missing or unreadable, so the user cannot tell
    // the two apart.
    EXPECT_EQ(r.error(), "cannot read " + c.unreadable.string());
    expect_unchanged();
  }
}

// The helper trusts only the key it was built with, whatever it is handed.
TEST(SwapHelper, RefusesAnArchiveNotSignedWithItsBuiltInKey) {
  if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
  TempDir dir;
  const auto installed = dir.path() / "Telvane";
  fs::create_directories(installed);
  write_text(installed / "telvane", "old");
  write_text(installed / updater::kBundleMarker, "");
  // Placed inside the install, because the helper serves the folder it sits in.
  const auto helper = installed / updater::kSwapHelperName;  // it serves the folder it sits in
  fs::copy_file(TV_SWAP_HELPER, helper);
  const auto keys = make_key_pair(dir.path(), "someone");
  const auto archive = dir.path() / "update.tar.gz";
  const auto data = make_tar_gz(kNewRelease);
  write_text(archive, std::string(data.begin(), data.end()));
  const auto signature = dir.path() / "update.tar.gz.sig";
  write_text(signature, sign(keys, archive, false, "version:99.0.0"));
  const auto output = dir.path() / "output";
  // Exit status 1 for a refusal; the output must say the key differs.
  EXPECT_EQ(run({helper, installed, archive, signature}, 30, output), 1);
  EXPECT_NE(read_text(output).find("signature was made with another key"), std::string::npos) << read_text(output);
  // Without the signature argument the status is 2, distinct from a refusal.
  EXPECT_EQ(run({helper, installed, archive}), 2);
  EXPECT_EQ(read_text(installed / "telvane"), "old");
  // Only the original files and the helper remain; nothing unpacked was left in the install.
  EXPECT_EQ(names_in(installed),
            (std::vector<std::string>{updater::kBundleMarker, "telvane", updater::kSwapHelperName}));
}

#ifdef TV_TEST_SWAP_HELPER
// The helper program as the tests build it (a test key, installed version 1.1.0), placed in
// an install folder as the program's package places it.
class SwapHelperProgram : public testing::Test {
 protected:
  void SetUp() override {
    if (!have_tool("minisign")) GTEST_SKIP() << "minisign is not installed";
    const fs::path key = TV_TEST_SWAP_KEY;
    // Key file paths built from TV_TEST_SWAP_KEY, with ".pub" and ".key" appended.
    keys_ = {key.string() + ".pub", key.string() + ".key", ""};
    installed_ = dir_.path() / "opt" / "Telvane";
    other_ = dir_.path() / "opt" / "Other";
    for (const auto& d : {installed_, other_}) {
      fs::create_directories(d / "lib");
      write_text(d / "telvane", "old program");
      write_text(d / "lib" / "data", "old data");
      write_text(d / updater::kBundleMarker, "");
    }
    helper_ = installed_ / updater::kSwapHelperName;
    fs::copy_file(TV_TEST_SWAP_HELPER, helper_);
    installed_before_ = tree(installed_);
    other_before_ = tree(other_);
    fs::create_directories(dir_.path() / "stage");
    archive_ = dir_.path() / "stage" / "update.tar.gz";
    signature_ = dir_.path() / "stage" / "update.tar.gz.minisig";
  }

  void stage(const std::string& version, const std::vector<Entry>& entries = kNewRelease) {
    const auto data = make_tar_gz(entries);
    write_text(archive_, std::string(data.begin(), data.end()));
    write_text(signature_, sign(keys_, archive_, false, "version:" + version));
  }
  int helper(const fs::path& target) { return run({helper_, target, archive_, signature_}, 30, output_); }
  void expect_unchanged(const std::string& what) {
    EXPECT_EQ(tree(installed_), installed_before_) << what;
    EXPECT_EQ(tree(other_), other_before_) << what;
    // The shared parent must still hold exactly these two folders.
    EXPECT_EQ(names_in(installed_.parent_path()), (std::vector<std::string>{"Other", "Telvane"})) << what;
  }

  TempDir dir_;
  KeyPair keys_;
  fs::path installed_, other_, helper_, archive_, signature_;
  fs::path output_ = dir_.path() / "output";  // what the helper printed
  std::map<std::string, std::string> installed_before_, other_before_;
};

TEST_F(SwapHelperProgram, ReplacesOnlyTheFolderItSitsIn) {
  stage("1.2.0");
  // Neither a sibling, the parent nor a subfolder is the helper's own folder, so each is refused.
  for (const auto& target : {other_, installed_.parent_path(), installed_ / "lib"}) {
    EXPECT_EQ(helper(target), 1) << target;
    expect_unchanged(target.string());
  }
  ASSERT_EQ(helper(installed_), 0);
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
  EXPECT_EQ(tree(other_), other_before_);
}

TEST_F(SwapHelperProgram, RefusesAReleaseNotNewerThanItsOwnVersion) {
  // Each version is not newer than the helper's built-in 1.1.0, so each must be refused.
  for (const char* version : {"1.0.0", "1.1.0", "1.1.0-rc.1"}) {
    stage(version);
    EXPECT_EQ(helper(installed_), 1) << version;
    expect_unchanged(version);
  }
  stage("1.1.1");
  ASSERT_EQ(helper(installed_), 0);
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
}

// As the program used to be installed, the helper sat in PREFIX/bin among other programs.
TEST_F(SwapHelperProgram, RefusesAFolderOrAReleaseWithoutTheBundleMarker) {
  stage("1.2.0");
  // Without the marker, the folder must be refused even though the helper sits inside it.
  fs::remove(installed_ / updater::kBundleMarker);
  write_text(installed_ / "other-tool", "another program");
  installed_before_ = tree(installed_);
  EXPECT_EQ(helper(installed_), 1);
  // The whole output is the refusal message plus a newline.
  EXPECT_EQ(read_text(output_), "not replacing " + installed_.string() +
                                    ": it holds no TELVANE-BUNDLE file, so it is not a Telvane bundle\n");
  expect_unchanged("a folder without the marker");

  write_text(installed_ / updater::kBundleMarker, "");
  installed_before_ = tree(installed_);
  auto unmarked = kNewRelease;
  // Drops only the marker entry from the release.
  std::erase_if(unmarked, [](const Entry& e) { return e.name.ends_with(updater::kBundleMarker); });
  stage("1.2.0", unmarked);
  // Removed first, so the next check reads only what this run printed.
  fs::remove(output_);
  EXPECT_EQ(helper(installed_), 1);
  EXPECT_EQ(read_text(output_), "the update's top folder holds no TELVANE-BUNDLE file\n");
  expect_unchanged("a release without the marker");
}

// Run by pkexec for a user, it reads only what that user can: a valid signature behind a
// folder only root may enter is not used.
TEST_F(SwapHelperProgram, ReadsWithTheRightsOfTheUserPkexecNames) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root";
  stage("1.2.0");
  // Others may read and enter these folders, so uid 65534 can reach the staged archive and
  // signature.
  const auto reachable = fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir_.path(), reachable);
  fs::permissions(archive_.parent_path(), reachable);
  const auto hidden = dir_.path() / "root-only";
  fs::create_directories(hidden);
  fs::permissions(hidden, fs::perms::owner_all);
  fs::copy_file(signature_, hidden / "update.tar.gz.minisig");
  // Clears PKEXEC_UID on scope exit, including when an ASSERT returns early.
  struct Unset {
    ~Unset() { ::unsetenv("PKEXEC_UID"); }
  } unset;
  // Names uid 65534 as the user the helper reads for.
  ASSERT_EQ(::setenv("PKEXEC_UID", "65534", 1), 0);
  // The signature is valid but sits behind a root-only folder, so it must be refused.
  EXPECT_EQ(run({helper_, installed_, archive_, hidden / "update.tar.gz.minisig"}), 1);
  expect_unchanged("behind a root-only folder");
  // The same staged files, this time reachable by that user, install successfully.
  ASSERT_EQ(helper(installed_), 0);
  EXPECT_EQ(read_text(installed_ / "telvane"), "new program");
}
#endif

}  // namespace
