#include "updater/swap.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tv/unique_fd.hpp"

namespace updater {
namespace {

namespace fs = std::filesystem;

SwapError errno_error(std::string what, int err) {
  return SwapError{what + ": " + std::strerror(err), err == EACCES || err == EPERM};
}

// A name in `dir` that does not exist yet (rename would replace an empty directory there).
fs::path unused_name(const fs::path& dir, const std::string& stem) {
  const auto base = dir / (stem + "-" + std::to_string(::getpid()));
  auto candidate = base;
  struct stat st {};
  for (int i = 1; ::lstat(candidate.c_str(), &st) == 0; ++i) candidate = base.string() + "-" + std::to_string(i);
  return candidate;
}

void remove_quietly(const fs::path& p) {
  std::error_code ec;
  fs::remove_all(p, ec);  // the swap has succeeded; leftovers are harmless
}

// Flushes one regular file or directory; 0 or the errno.
int flush(const fs::path& p) {
  const tv::UniqueFd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
  if (!fd) return errno;
  return ::fsync(fd.get()) == 0 ? 0 : errno;  // read before the close
}

// Every regular file and directory of the tree, then the tree's own folder. Links need no
// flush of their own: they live in the entries of the folder that holds them.
tv::Expected<void, SwapError> flush_tree(const fs::path& root) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    const auto type = it->symlink_status(ec).type();
    if (ec) break;
    if (type != fs::file_type::regular && type != fs::file_type::directory) continue;
    if (int err = flush(it->path())) return tv::unexpected(errno_error("cannot flush " + it->path().string(), err));
  }
  if (ec) return tv::unexpected(errno_error("cannot read " + root.string(), ec.value()));
  for (const auto& p : {root, root.parent_path()})
    if (int err = flush(p)) return tv::unexpected(errno_error("cannot flush " + p.string(), err));
  return {};
}

tv::Expected<std::vector<std::string>, SwapError> names_in(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.push_back(it->path().filename().string());
  if (ec) return tv::unexpected(errno_error("cannot read " + dir.string(), ec.value()));
  std::sort(names.begin(), names.end());
  return names;
}

constexpr int kStepRefused = EIO;  // what a refusing step hook counts as

// The fallback without RENAME_EXCHANGE. The installed folder stays where it is and takes the
// new one's owner and mode first, so that whoever owned the old one cannot change what
// follows. The new entries come in before the old ones go, each clash through a free name,
// so the folder is never empty. Every change is journalled and undone in reverse on error,
// which passes through the same states backwards.
class EntrySwap {
 public:
  EntrySwap(const fs::path& installed, const fs::path& replacement, const SwapStep& step)
      : installed_(installed), replacement_(replacement), step_(step) {}

  tv::Expected<void, SwapError> run(const struct stat& old_top, const struct stat& new_top) {
    auto r = apply(old_top, new_top);
    if (!r) {
      if (!undo()) r.error().message += "; the rollback failed, the old entries are in " + backup_.string();
      return r;
    }
    for (const auto& p : {installed_, installed_.parent_path()}) flush(p);  // best effort: the swap is done
    remove_quietly(backup_);
    remove_quietly(replacement_);
    return {};
  }

 private:
  struct Move {
    fs::path from, to;
  };

  bool stepped() { return !step_ || step_(); }

  tv::Expected<void, SwapError> apply(const struct stat& old_top, const struct stat& new_top) {
    std::string hidden = ".";  // appended, not "." + name: GCC 12 at -O3 warns falsely on that
    hidden += installed_.filename().string();
    hidden += ".old";
    backup_ = unused_name(installed_.parent_path(), hidden);
    if (::mkdir(backup_.c_str(), 0700) != 0)
      return tv::unexpected(errno_error("cannot make " + backup_.string(), errno));
    made_backup_ = true;
    if (!stepped()) return tv::unexpected(errno_error("cannot make " + backup_.string(), kStepRefused));

    if (new_top.st_uid != old_top.st_uid || new_top.st_gid != old_top.st_gid ||
        (new_top.st_mode & 07777) != (old_top.st_mode & 07777)) {
      old_top_ = old_top;
      const auto what = "cannot give " + installed_.string() + " the new owner and mode";
      if (::lchown(installed_.c_str(), new_top.st_uid, new_top.st_gid) != 0 ||
          ::chmod(installed_.c_str(), new_top.st_mode & 07777) != 0)
        return tv::unexpected(errno_error(what, errno));
      if (!stepped()) return tv::unexpected(errno_error(what, kStepRefused));
    }

    auto incoming = names_in(replacement_);
    if (!incoming) return tv::unexpected(incoming.error());
    std::vector<std::string> clashes;
    for (const auto& name : *incoming) {
      struct stat st {};
      if (::lstat((installed_ / name).c_str(), &st) == 0) {
        clashes.push_back(name);
      } else if (errno != ENOENT) {
        return tv::unexpected(errno_error("cannot look at " + (installed_ / name).string(), errno));
      } else if (auto r = move(replacement_ / name, installed_ / name); !r) {
        return r;
      }
    }
    for (const auto& name : clashes) {
      const auto spare = unused_name(installed_, "." + name + ".new");
      for (const auto& [from, to] :
           {Move{replacement_ / name, spare}, Move{installed_ / name, backup_ / name}, Move{spare, installed_ / name}})
        if (auto r = move(from, to); !r) return r;
    }
    auto present = names_in(installed_);
    if (!present) return tv::unexpected(present.error());
    for (const auto& name : *present)
      if (!std::binary_search(incoming->begin(), incoming->end(), name))
        if (auto r = move(installed_ / name, backup_ / name); !r) return r;
    return {};
  }

  tv::Expected<void, SwapError> move(const fs::path& from, const fs::path& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
      return tv::unexpected(errno_error("cannot move " + from.string() + " to " + to.string(), errno));
    moves_.push_back({from, to});
    if (!stepped())
      return tv::unexpected(errno_error("cannot move " + from.string() + " to " + to.string(), kStepRefused));
    return {};
  }

  // False when some change could not be undone.
  bool undo() {
    bool clean = true;
    for (auto it = moves_.rbegin(); it != moves_.rend(); ++it) {
      clean = ::rename(it->to.c_str(), it->from.c_str()) == 0 && clean;
      stepped();
    }
    if (old_top_) {
      clean = ::lchown(installed_.c_str(), old_top_->st_uid, old_top_->st_gid) == 0 && clean;
      clean = ::chmod(installed_.c_str(), old_top_->st_mode & 07777) == 0 && clean;
      stepped();
    }
    if (made_backup_ && clean) {
      ::rmdir(backup_.c_str());
      stepped();
    }
    return clean;
  }

  fs::path installed_, replacement_, backup_;
  const SwapStep& step_;
  std::vector<Move> moves_;
  std::optional<struct stat> old_top_;  // set once the folder's owner or mode is being changed
  bool made_backup_ = false;
};

}  // namespace

tv::Expected<void, SwapError> replace_directory(const std::filesystem::path& installed,
                                                const std::filesystem::path& replacement, SwapMethod method,
                                                const SwapStep& after_step) {
  struct stat new_top {
  }, old_top{};
  if (::lstat(replacement.c_str(), &new_top) != 0 || !S_ISDIR(new_top.st_mode))
    return tv::unexpected(SwapError{"the new copy is not a directory: " + replacement.string()});
  if (::lstat(installed.c_str(), &old_top) != 0 || !S_ISDIR(old_top.st_mode))
    return tv::unexpected(SwapError{"the installed copy is not a directory: " + installed.string()});
  // On disk before it is reachable at the installed path, so a crash cannot leave a new
  // name pointing at unwritten files.
  if (auto r = flush_tree(replacement); !r) return r;

  if (method == SwapMethod::exchange) {
    if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
      if (after_step && !after_step()) {
        ::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE);
        after_step();
        return tv::unexpected(errno_error("cannot exchange " + installed.string(), kStepRefused));
      }
      flush(installed.parent_path());  // best effort: the exchange is done
      remove_quietly(replacement);     // now holds the old copy
      return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
      return tv::unexpected(errno_error("cannot exchange " + installed.string(), errno));
  }
  return EntrySwap(installed, replacement, after_step).run(old_top, new_top);
}

}  // namespace updater
