// Replacing an installed directory so that a failure never leaves it missing.
#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include <tv/expected.hpp>

namespace updater {

struct SwapError {
  std::string message;
  bool permission_denied = false;  // EACCES/EPERM: worth retrying with administrator rights
};

enum class SwapMethod {
  exchange,  // renameat2(RENAME_EXCHANGE), falling back to `backup` where unsupported
  // Entry by entry into the installed directory, the old entries moved to a backup beside
  // it, so that the installed path exists and is never empty; rolled back on error.
  backup,
};

// Called after every change on disk; returning false makes that change count as failed and
// starts the rollback (whose own changes call it too, their answers ignored). Tests use it
// to look at the tree between the steps and to inject faults.
using SwapStep = std::function<bool()>;

// Puts `replacement` (a directory on the same filesystem) at `installed` and removes the old
// copy. The new tree and its folder are flushed to disk before the swap, the parent after it.
// On failure `installed` is as it was.
tv::Expected<void, SwapError> replace_directory(const std::filesystem::path& installed,
                                                const std::filesystem::path& replacement,
                                                SwapMethod method = SwapMethod::exchange,
                                                const SwapStep& after_step = {});

}  // namespace updater
