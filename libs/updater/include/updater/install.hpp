// Installing a verified update archive in place of the installed application directory.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include <sys/types.h>
#include <tv/expected.hpp>

#include "updater/bundle.hpp"
#include "updater/extract.hpp"
#include "updater/minisign.hpp"
#include "updater/semver.hpp"

namespace updater {

// The rule both install paths apply before unpacking: `archive` verifies against `key` with
// `signature` (the release's text), and the version that signature vouches for
// (signed_version) is newer than `installed`. Gives that version.
tv::Expected<Version, std::string> verify_newer_release(const PublicKey& key, std::span<const std::uint8_t> archive,
                                                        std::string_view signature, const Version& installed);

struct InstallOptions {
  std::filesystem::path installed_dir;  // the bundle replaced by the archive's top folder
  PublicKey key;                        // the archive must verify against it
  Version installed_version;            // and its signed version be newer than this
  std::filesystem::path pkexec = "/usr/bin/pkexec";
  std::filesystem::path swap_helper;  // absolute path of telvane-update-swap; empty: none
  // Staging place when the installed directory's parent is not writable.
  std::filesystem::path fallback_stage_root = "/var/tmp";
  ExtractLimits limits;
};

// Refuses an installed directory that holds no bundle marker and an archive that fails
// verify_newer_release; unpacks `archive` next to the installed directory (same filesystem),
// refuses a top folder without the marker, and swaps it in. When the swap needs rights the
// user lacks, it writes the archive and its `signature` (the release's text) to a private
// folder below fallback_stage_root and runs `pkexec swap_helper INSTALLED ARCHIVE SIGNATURE`,
// which checks them again itself. Whatever fails, the installed directory is left as it was
// and the staged files removed.
tv::Expected<void, std::string> install_archive(std::span<const std::uint8_t> archive, std::string_view signature,
                                                const InstallOptions& options);

// What a telvane-update-swap build trusts; nothing of it comes from the helper's arguments.
struct HelperTrust {
  std::filesystem::path install_dir;  // the only folder it replaces: its own bundle (bundle_dir)
  Version installed_version;          // a release must be newer than this
  PublicKey key;
  // Whose rights open the archive and its signature: the user who asked, so that the helper
  // reads nothing that user could not.
  uid_t reader_uid = 0;
  gid_t reader_gid = 0;
  ExtractLimits limits;
};

// What telvane-update-swap does with administrator rights, so that it installs only what it
// has checked itself: refuses any `installed` but trust.install_dir, and that folder when it
// holds no bundle marker; reads the archive and its signature file once with the reader's
// rights (regular files within the release size bounds; one text for every file it cannot
// read); applies verify_newer_release with trust.key and trust.installed_version; unpacks into
// a fresh folder beside `installed` that only its owner can enter, refuses a top folder
// without the marker, takes group and other write away from every entry, and replaces
// `installed` with the result.
tv::Expected<void, std::string> privileged_install(const HelperTrust& trust, const std::filesystem::path& installed,
                                                   const std::filesystem::path& archive,
                                                   const std::filesystem::path& signature);

}  // namespace updater
