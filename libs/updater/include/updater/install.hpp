// Installing a verified update archive in place of the installed application directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <tv/expected.hpp>

#include "updater/minisign.hpp"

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
// When the swap needs rights the user lacks, it writes the archive and its `signature` (the
// release's text) to a private folder below fallback_stage_root and runs
// `pkexec swap_helper INSTALLED ARCHIVE SIGNATURE`, which checks them again itself.
// Whatever fails, the installed directory is left as it was and the staged files removed.
tv::Expected<void, std::string> install_archive(std::span<const std::uint8_t> archive,
                                                std::string_view signature, const InstallOptions& options);

// What telvane-update-swap does with administrator rights, so that it installs only what it
// has checked itself: reads the archive and its signature file once (regular files within
// the release size bounds), verifies them against `key`, unpacks them into a fresh folder
// beside `installed` that only its owner can enter, takes group and other write away from
// every entry, and replaces `installed` with the result.
tv::Expected<void, std::string> privileged_install(const std::filesystem::path& installed,
                                                   const std::filesystem::path& archive,
                                                   const std::filesystem::path& signature,
                                                   const PublicKey& key);

}  // namespace updater
