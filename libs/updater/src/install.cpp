/*
 * Installs a signed update over an installed directory, first with the current user's rights and,
 * when the filesystem refuses, through a helper run with pkexec. install_archive checks the
 * installed folder's marker, verifies the signature and that the signed version is newer, unpacks
 * into a StageDir beside the installed copy and swaps it in with replace_directory. On a
 * permission error it writes the archive and signature to another stage and runs the helper.
 * privileged_install repeats every check on files given by path, reads them with a chosen user's
 * rights, strips group and other write bits, then swaps.
 */
#include "updater/install.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tv/unique_fd.hpp"
#include "updater/extract.hpp"
#include "updater/release.hpp"
#include "updater/swap.hpp"

extern char** environ;

namespace updater {
namespace {

// A fresh directory below `root`, removed with everything in it when this goes away.
class StageDir {
 public:
  // mkdtemp replaces the XXXXXX and creates the folder, with a leading dot and the tag ahead of
  // it. Errors come back as errno, so callers can tell permission failures apart.
  static tv::Expected<StageDir, int> make(const std::filesystem::path& root, const std::string& tag) {
    std::string templ = (root / ("." + tag + ".update-XXXXXX")).string();
    if (!::mkdtemp(templ.data())) return tv::unexpected(errno);
    return StageDir(templ);
  }
  // The moved-from object keeps an empty path and removes nothing.
  StageDir(StageDir&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  StageDir& operator=(StageDir&& o) noexcept {
    // Swapping hands this object's old path to o, whose destructor removes it.
    std::swap(path_, o.path_);
    return *this;
  }
  ~StageDir() {
    if (path_.empty()) return;
    std::error_code ec;
    // Errors are ignored, since a destructor has no way to report them.
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StageDir(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

bool permission_error(int err) { return err == EACCES || err == EPERM; }

std::string errno_text(const std::string& what, int err) { return what + ": " + std::strerror(err); }

bool write_file(const std::filesystem::path& p, const void* data, std::size_t size) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  out.close();
  // The stream state after close covers failures to open, to write and to flush.
  return static_cast<bool>(out);
}

tv::Expected<void, std::string> run_privileged(const InstallOptions& o, std::span<const std::uint8_t> archive,
                                               std::string_view signature) {
  // The helper and pkexec must both be executable by this process before anything is written.
  if (o.swap_helper.empty() || ::access(o.swap_helper.c_str(), X_OK) != 0 || ::access(o.pkexec.c_str(), X_OK) != 0)
    return tv::unexpected("replacing " + o.installed_dir.string() +
                          " needs administrator rights, and pkexec is not available");
  // The helper verifies and unpacks these itself: nothing the user could still change
  // reaches the installed copy unchecked.
  auto stage = StageDir::make(o.fallback_stage_root, o.installed_dir.filename().string());
  // The stage lives below fallback_stage_root, since the folder beside the installed copy could
  // not be written.
  if (!stage) return tv::unexpected(errno_text("cannot make a staging directory", stage.error()));
  const auto archive_file = stage->path() / "update.tar.gz";
  const auto signature_file = stage->path() / "update.tar.gz.minisig";
  if (!write_file(archive_file, archive.data(), archive.size()) ||
      !write_file(signature_file, signature.data(), signature.size()))
    return tv::unexpected("cannot write the update to " + stage->path().string());
  // An argument vector, never a shell line: no character of the paths can change the step.
  std::vector<std::string> args = {o.pkexec.string(), o.swap_helper.string(), o.installed_dir.string(),
                                   archive_file.string(), signature_file.string()};
  std::vector<char*> argv;
  // posix_spawn takes non-const char*; args owns the strings and outlives the call.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // argv[0] is a full path, and posix_spawn does not search PATH; the environment is passed on
  // unchanged.
  if (int err = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0)
    return tv::unexpected(std::string("cannot start pkexec: ") + std::strerror(err));
  int status = 0;
  // Retries on EINTR, so that a signal does not lose the child's status.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return tv::unexpected(std::string("lost pkexec: ") + std::strerror(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  // Exit codes 126 and 127 are read as pkexec refusing or failing to authorise; any other failure
  // is reported as the helper's.
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    return tv::unexpected(std::string("administrator rights were refused"));
  return tv::unexpected(std::string("the privileged replacement failed"));
}

}  // namespace

tv::Expected<Version, std::string> verify_newer_release(const PublicKey& key, std::span<const std::uint8_t> archive,
                                                        std::string_view signature, const Version& installed) {
  // The version is taken from the signed comment, so changing it breaks the signature.
  auto comment = verify(key, archive, signature);
  if (!comment) return tv::unexpected("the update's signature is not valid: " + comment.error());
  auto version = signed_version(*comment);
  if (!version) return tv::unexpected(version.error());
  // An equal version is refused as well as an older one.
  if (compare(*version, installed) != std::strong_ordering::greater)
    return tv::unexpected("the update's version " + version->to_string() + " is not newer than the installed " +
                          installed.to_string());
  return version;
}

tv::Expected<void, std::string> install_archive(std::span<const std::uint8_t> archive, std::string_view signature,
                                                const InstallOptions& o) {
  const auto& installed = o.installed_dir;
  struct stat st {};
  // Checked before any work, so that a missing install fails with its own message.
  if (::stat(installed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return tv::unexpected("the installed directory is missing: " + installed.string());
  if (auto r = check_installed_bundle(installed); !r) return r;
  if (auto v = verify_newer_release(o.key, archive, signature, o.installed_version); !v)
    return tv::unexpected(v.error());

  // Staging beside the installed copy keeps the final step a rename on one filesystem.
  {
    auto stage = StageDir::make(installed.parent_path(), installed.filename().string());
    // A permission error here is not final: it skips to the privileged path.
    if (!stage && !permission_error(stage.error()))
      return tv::unexpected(errno_text("cannot make a staging directory", stage.error()));
    if (stage) {
      auto unpacked = extract_bundle(archive, stage->path(), o.limits);
      if (!unpacked) return tv::unexpected(unpacked.error());
      if (auto r = check_new_bundle(*unpacked); !r) return r;
      // The stage sits beside installed, so the default exchange method works on one filesystem.
      auto swapped = replace_directory(installed, *unpacked);
      if (swapped) {
        ::utimensat(AT_FDCWD, installed.c_str(), nullptr, 0);  // best effort: marks the new install
        return {};
      }
      // Only a permission failure of the swap itself moves on to the helper; every other error is
      // final.
      if (!swapped.error().permission_denied) return tv::unexpected(swapped.error().message);
    }
  }  // what the user unpacked is gone before the privileged step starts
  // Reached after a permission error from mkdtemp or from the swap.
  return run_privileged(o, archive, signature);
}

namespace {

// Opens `p` for reading with the filesystem rights of uid/gid and no supplementary group, so
// that root reads only what that user could.
tv::UniqueFd open_as(const std::filesystem::path& p, uid_t uid, gid_t gid) {
  // Non-blocking, so a fifo given in its place cannot hold the step.
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  // Without root, or when the target user is root, the file is opened with this process's own
  // rights.
  if (::geteuid() != 0 || uid == 0) return tv::UniqueFd(::open(p.c_str(), kFlags));
  // getgroups(0, nullptr) returns the count of supplementary groups; -1 is clamped to 0.
  std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
  // The supplementary groups are saved, then cut to gid alone, since the fs ids by themselves
  // would leave root's groups in force.
  if (::getgroups(static_cast<int>(groups.size()), groups.data()) < 0 || ::setgroups(1, &gid) != 0) return {};
  // Both calls return the previous id, which is restored right after the open.
  const auto old_gid = static_cast<gid_t>(::setfsgid(gid));
  const auto old_uid = static_cast<uid_t>(::setfsuid(uid));
  // Only the open runs with the user's rights; reads through fd need no further check.
  tv::UniqueFd fd(::open(p.c_str(), kFlags));
  ::setfsuid(old_uid);
  ::setfsgid(old_gid);
  ::setgroups(groups.size(), groups.data());
  return fd;
}

// A regular file of at most `max` bytes, read once: what is verified is what gets unpacked.
// Whatever keeps it from being read, missing or forbidden, gives the same text.
tv::Expected<std::vector<std::uint8_t>, std::string> read_bounded(const std::filesystem::path& p, std::uint64_t max,
                                                                  const HelperTrust& trust) {
  const auto unreadable = [&p] { return tv::unexpected("cannot read " + p.string()); };
  const tv::UniqueFd fd(open_as(p, trust.reader_uid, trust.reader_gid));
  if (!fd) return unreadable();
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return unreadable();
  if (!S_ISREG(st.st_mode)) return tv::unexpected(p.string() + " is not a regular file");
  if (static_cast<std::uint64_t>(st.st_size) > max)
    return tv::unexpected(p.string() + " is larger than " + std::to_string(max) + " bytes");
  // One byte more than st_size, so a file that grew since fstat fills the buffer and reaches the
  // growth and cap check. Example: st_size 10 gives 11 bytes; 10 are read, read then returns 0,
  // and the size becomes 10.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t used = 0;
  for (;;) {
    if (used == data.size()) {
      if (data.size() > max) return tv::unexpected(p.string() + " is larger than " + std::to_string(max) + " bytes");
      // Doubles, but never past max + 1, so one byte beyond max is enough to refuse. Example: with
      // max 100, a full buffer of 11 grows to 22, 44, 88, then 101; once 101 bytes are full, the
      // size exceeds max.
      data.resize(std::min<std::uint64_t>(max + 1, data.size() * 2));
    }
    const ssize_t n = ::read(fd.get(), data.data() + used, data.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return unreadable();
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  data.resize(used);
  return data;
}

// Only the owner may change what is installed.
tv::Expected<void, std::string> drop_shared_write(const std::filesystem::path& root) {
  std::error_code ec;
  auto strip = [](const std::filesystem::path& p) {
    struct stat st {};
    // lstat, so links are left as they are, since chmod would follow them to their target.
    if (::lstat(p.c_str(), &st) != 0) return false;
    if (S_ISLNK(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
    // Keeps the setuid, setgid and sticky bits and the owner's bits. Example: 0775 becomes 0755.
    return ::chmod(p.c_str(), st.st_mode & 07777 & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) == 0;
  };
  if (!strip(root)) return tv::unexpected(errno_text("cannot restrict " + root.string(), errno));
  // The iterator does not follow links to directories, so only the tree itself is walked.
  for (std::filesystem::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (!strip(it->path())) return tv::unexpected(errno_text("cannot restrict " + it->path().string(), errno));
  if (ec) return tv::unexpected("cannot read " + root.string() + ": " + ec.message());
  return {};
}

}  // namespace

tv::Expected<void, std::string> privileged_install(const HelperTrust& trust, const std::filesystem::path& installed,
                                                   const std::filesystem::path& archive_file,
                                                   const std::filesystem::path& signature_file) {
  // The folder this helper belongs to, named exactly; the arguments only have to agree.
  if (!installed.is_absolute() || installed.lexically_normal() != trust.install_dir.lexically_normal())
    return tv::unexpected("this helper installs only into " + trust.install_dir.string());
  // Relative paths would depend on the helper's working directory.
  if (!archive_file.is_absolute() || !signature_file.is_absolute())
    return tv::unexpected(std::string("paths must be absolute"));
  struct stat st {};
  // lstat, so a link standing in for the installed folder is refused.
  if (::lstat(installed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return tv::unexpected("the installed directory is missing: " + installed.string());
  if (auto r = check_installed_bundle(installed); !r) return r;

  // Each file is read once into memory, so the bytes verified are the bytes unpacked.
  auto archive = read_bounded(archive_file, kMaxArchiveBytes, trust);
  if (!archive) return tv::unexpected(archive.error());
  auto signature = read_bounded(signature_file, kMaxSignatureBytes, trust);
  if (!signature) return tv::unexpected(signature.error());
  const std::string_view signature_text(reinterpret_cast<const char*>(signature->data()), signature->size());
  // The version to beat comes from trust, not from the caller's arguments.
  if (auto v = verify_newer_release(trust.key, *archive, signature_text, trust.installed_version); !v)
    return tv::unexpected(v.error());

  // mkdtemp gives mode 0700 and this process's owner: nobody else can reach the new tree.
  auto stage = StageDir::make(installed.parent_path(), installed.filename().string());
  if (!stage) return tv::unexpected(errno_text("cannot stage beside the installed copy", stage.error()));
  auto unpacked = extract_bundle(*archive, stage->path(), trust.limits);
  if (!unpacked) return tv::unexpected(unpacked.error());
  if (auto r = check_new_bundle(*unpacked); !r) return r;
  // Done before the swap, so the installed path never holds group- or world-writable entries.
  if (auto r = drop_shared_write(*unpacked); !r) return r;
  auto swapped = replace_directory(installed, *unpacked);
  if (!swapped) return tv::unexpected(swapped.error().message);
  ::utimensat(AT_FDCWD, installed.c_str(), nullptr, 0);
  return {};
}

}  // namespace updater
