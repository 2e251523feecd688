// Installing a verified update archive in place of the installed application directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <tv/expected.hpp>

namespace updater {

// The privileged swap program built beside the application ("telvane-update-swap").
inline constexpr const char* kSwapHelperName = "telvane-update-swap";

struct InstallOptions {
  std::filesystem::path installed_dir;  // the directory replaced by the archive's top folder
  std::filesystem::path pkexec = "/usr/bin/pkexec";
  std::filesystem::path swap_helper;   // absolute path of telvane-update-swap; empty: none
  // Staging place when the installed directory's parent is not writable.
  std::filesystem::path fallback_stage_root = "/var/tmp";
};

// Unpacks `archive` next to the installed directory (same filesystem) and swaps it in.
// When the swap needs rights the user lacks, it runs `pkexec swap_helper INSTALLED NEW`.
// Whatever fails, the installed directory is left as it was and the unpacked copy removed.
tv::Expected<void, std::string> install_archive(std::span<const std::uint8_t> archive,
                                                const InstallOptions& options);

// What telvane-update-swap does with administrator rights: copies `replacement` next to
// `installed` when it lies on another filesystem, then replaces `installed` with it.
tv::Expected<void, std::string> privileged_swap(const std::filesystem::path& installed,
                                                const std::filesystem::path& replacement);

}  // namespace updater
