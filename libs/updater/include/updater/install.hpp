// Installing a verified update archive in place of the installed application directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <tv/expected.hpp>

#include "updater/extract.hpp"
#include "updater/minisign.hpp"
#include "updater/semver.hpp"

namespace updater {

// The privileged swap program built beside the application ("telvane-update-swap").
inline constexpr const char* kSwapHelperName = "telvane-update-swap";

struct InstallOptions {
  std::filesystem::path installed_dir;  // the directory replaced by the archive's top folder
  std::filesystem::path pkexec = "/usr/bin/pkexec";
  std::filesystem::path swap_helper;  // absolute path of telvane-update-swap; empty: none
  // Staging place when the installed directory's parent is not writable.
  std::filesystem::path fallback_stage_root = "/var/tmp";
  ExtractLimits limits;
};

// Unpacks `archive` next to the installed directory (same filesystem) and swaps it in.
// When the swap needs rights the user lacks, it writes the archive and its `signature` (the
// release's text) to a private folder below fallback_stage_root and runs
// `pkexec swap_helper INSTALLED ARCHIVE SIGNATURE`, which checks them again itself.
// Whatever fails, the installed directory is left as it was and the staged files removed.
tv::Expected<void, std::string> install_archive(std::span<const std::uint8_t> archive, std::string_view signature,
                                                const InstallOptions& options);

// The fixed layout: telvane-update-swap sits in the install folder it serves, beside the
// program's executable, so that folder is the one holding the helper's own executable.
inline std::filesystem::path helper_install_dir(const std::filesystem::path& helper_executable) {
  return helper_executable.parent_path();
}

// What a telvane-update-swap build trusts; nothing of it comes from the helper's arguments.
struct HelperTrust {
  std::filesystem::path install_dir;  // the only folder it replaces (helper_install_dir)
  Version installed_version;          // a release must be newer than this
  PublicKey key;
  // Whose rights open the archive and its signature: the user who asked, so that the helper
  // reads nothing that user could not.
  uid_t reader_uid = 0;
  gid_t reader_gid = 0;
  ExtractLimits limits;
};

// What telvane-update-swap does with administrator rights, so that it installs only what it
// has checked itself: refuses any `installed` but trust.install_dir; reads the archive and
// its signature file once with the reader's rights (regular files within the release size
// bounds; one text for every file it cannot read); verifies them against trust.key; refuses
// a release whose signed version (signed_version) is not newer than trust.installed_version;
// unpacks into a fresh folder beside `installed` that only its owner can enter, takes group
// and other write away from every entry, and replaces `installed` with the result.
tv::Expected<void, std::string> privileged_install(const HelperTrust& trust, const std::filesystem::path& installed,
                                                   const std::filesystem::path& archive,
                                                   const std::filesystem::path& signature);

}  // namespace updater
