#include "updater/swap.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {
namespace {

SwapError errno_error(std::string what, int err) {
  return SwapError{what + ": " + std::strerror(err), err == EACCES || err == EPERM};
}

// A sibling name that does not exist yet (rename would replace an empty directory there).
std::filesystem::path unused_sibling(const std::filesystem::path& p, std::string_view tag) {
  const auto base = p.parent_path() / ("." + p.filename().string() + "." + std::string(tag) + "-" +
                                       std::to_string(::getpid()));
  auto candidate = base;
  struct stat st {};
  for (int i = 1; ::lstat(candidate.c_str(), &st) == 0; ++i)
    candidate = base.string() + "-" + std::to_string(i);
  return candidate;
}

void remove_quietly(const std::filesystem::path& p) {
  std::error_code ec;
  std::filesystem::remove_all(p, ec);  // the swap has succeeded; leftovers are harmless
}

tv::Expected<void, SwapError> swap_with_backup(const std::filesystem::path& installed,
                                               const std::filesystem::path& replacement) {
  const auto backup = unused_sibling(installed, "old");
  if (::rename(installed.c_str(), backup.c_str()) != 0)
    return tv::unexpected(errno_error("cannot move " + installed.string() + " aside", errno));
  if (::rename(replacement.c_str(), installed.c_str()) != 0) {
    const int err = errno;
    if (::rename(backup.c_str(), installed.c_str()) != 0)
      return tv::unexpected(errno_error("cannot restore " + installed.string() + " from " +
                                            backup.string(), errno));
    return tv::unexpected(errno_error("cannot move the new copy into place", err));
  }
  remove_quietly(backup);
  return {};
}

}  // namespace

tv::Expected<void, SwapError> replace_directory(const std::filesystem::path& installed,
                                                const std::filesystem::path& replacement,
                                                SwapMethod method) {
  struct stat st {};
  if (::lstat(replacement.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return tv::unexpected(SwapError{"the new copy is not a directory: " + replacement.string()});
  if (::lstat(installed.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
    return tv::unexpected(SwapError{"the installed copy is not a directory: " + installed.string()});

  if (method == SwapMethod::exchange) {
    if (::renameat2(AT_FDCWD, replacement.c_str(), AT_FDCWD, installed.c_str(), RENAME_EXCHANGE) == 0) {
      remove_quietly(replacement);  // now holds the old copy
      return {};
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
      return tv::unexpected(errno_error("cannot exchange " + installed.string(), errno));
  }
  return swap_with_backup(installed, replacement);
}

}  // namespace updater
