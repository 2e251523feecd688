#include "updater/install.hpp"

#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "updater/extract.hpp"
#include "updater/swap.hpp"

extern char** environ;

namespace updater {
namespace {

// A fresh directory below `root`, removed with everything in it when this goes away.
class StageDir {
 public:
  static tv::Expected<StageDir, int> make(const std::filesystem::path& root, const std::string& tag) {
    std::string templ = (root / ("." + tag + ".update-XXXXXX")).string();
    if (!::mkdtemp(templ.data())) return tv::unexpected(errno);
    return StageDir(templ);
  }
  StageDir(StageDir&& o) noexcept : path_(std::exchange(o.path_, {})) {}
  StageDir& operator=(StageDir&& o) noexcept {
    std::swap(path_, o.path_);
    return *this;
  }
  ~StageDir() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  explicit StageDir(std::filesystem::path p) : path_(std::move(p)) {}
  std::filesystem::path path_;
};

bool permission_error(int err) { return err == EACCES || err == EPERM; }

tv::Expected<void, std::string> run_privileged(const InstallOptions& o,
                                               const std::filesystem::path& replacement) {
  if (o.swap_helper.empty() || ::access(o.swap_helper.c_str(), X_OK) != 0 ||
      ::access(o.pkexec.c_str(), X_OK) != 0)
    return tv::unexpected("replacing " + o.installed_dir.string() +
                          " needs administrator rights, and pkexec is not available");
  // An argument vector, never a shell line: no character of the paths can change the step.
  std::vector<std::string> args = {o.pkexec.string(), o.swap_helper.string(),
                                   o.installed_dir.string(), replacement.string()};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (int err = ::posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); err != 0)
    return tv::unexpected(std::string("cannot start pkexec: ") + std::strerror(err));
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return tv::unexpected(std::string("lost pkexec: ") + std::strerror(errno));
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return {};
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127))
    return tv::unexpected(std::string("administrator rights were refused"));
  return tv::unexpected(std::string("the privileged replacement failed"));
}

}  // namespace

tv::Expected<void, std::string> install_archive(std::span<const std::uint8_t> archive,
                                                const InstallOptions& o) {
  const auto& installed = o.installed_dir;
  struct stat st {};
  if (::stat(installed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return tv::unexpected("the installed directory is missing: " + installed.string());
  const std::string tag = installed.filename().string();

  // Staging beside the installed copy keeps the final step a rename on one filesystem.
  bool needs_admin = false;
  auto stage = StageDir::make(installed.parent_path(), tag);
  if (!stage && permission_error(stage.error())) {
    needs_admin = true;
    stage = StageDir::make(o.fallback_stage_root, tag);
  }
  if (!stage) return tv::unexpected(std::string("cannot make a staging directory: ") + std::strerror(stage.error()));

  auto unpacked = extract_bundle(archive, stage->path());
  if (!unpacked) return tv::unexpected(unpacked.error());

  if (!needs_admin) {
    auto swapped = replace_directory(installed, *unpacked);
    if (!swapped && !swapped.error().permission_denied) return tv::unexpected(swapped.error().message);
    needs_admin = !swapped;
  }
  if (needs_admin) {
    if (auto r = run_privileged(o, *unpacked); !r) return r;
  }
  ::utimensat(AT_FDCWD, installed.c_str(), nullptr, 0);  // best effort: marks the new install
  return {};
}

tv::Expected<void, std::string> privileged_swap(const std::filesystem::path& installed,
                                                const std::filesystem::path& replacement) {
  if (!installed.is_absolute() || !replacement.is_absolute())
    return tv::unexpected(std::string("paths must be absolute"));
  struct stat parent {}, repl {};
  if (::stat(installed.parent_path().c_str(), &parent) != 0 || ::lstat(replacement.c_str(), &repl) != 0 ||
      !S_ISDIR(repl.st_mode))
    return tv::unexpected(std::string("no such directories"));

  std::optional<StageDir> copy;
  std::filesystem::path source = replacement;
  if (parent.st_dev != repl.st_dev) {
    auto stage = StageDir::make(installed.parent_path(), installed.filename().string());
    if (!stage) return tv::unexpected(std::string("cannot stage beside the installed copy: ") + std::strerror(stage.error()));
    copy.emplace(std::move(*stage));
    source = copy->path() / installed.filename();
    std::error_code ec;
    std::filesystem::copy(replacement, source,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                          ec);
    if (ec) return tv::unexpected("cannot copy the new version: " + ec.message());
  }
  auto swapped = replace_directory(installed, source);
  if (!swapped) return tv::unexpected(swapped.error().message);
  ::utimensat(AT_FDCWD, installed.c_str(), nullptr, 0);
  return {};
}

}  // namespace updater
