// Replacing an installed directory so that a failure never leaves it missing.
#pragma once

#include <filesystem>
#include <string>

#include <tv/expected.hpp>

namespace updater {

struct SwapError {
  std::string message;
  bool permission_denied = false;  // EACCES/EPERM: worth retrying with administrator rights
};

enum class SwapMethod {
  exchange,  // renameat2(RENAME_EXCHANGE), falling back to `backup` where unsupported
  backup,    // old -> backup, new -> old, remove backup; rolled back on error
};

// Puts `replacement` (a directory on the same filesystem) at `installed` and removes the old
// copy. On failure `installed` is as it was.
tv::Expected<void, SwapError> replace_directory(const std::filesystem::path& installed,
                                                const std::filesystem::path& replacement,
                                                SwapMethod method = SwapMethod::exchange);

}  // namespace updater
