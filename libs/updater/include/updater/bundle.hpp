// The installed application bundle: the folder an update replaces as a whole.
#pragma once

#include <filesystem>
#include <string>

#include <tv/expected.hpp>

namespace updater {

// The privileged swap program, which sits in the bundle beside the program ("telvane-update-swap").
inline constexpr const char* kSwapHelperName = "telvane-update-swap";

// A regular file in the top folder of every bundle, installed and released alike: an update
// replaces only a folder that holds it, so that a program copied into a shared folder such
// as /usr/bin cannot make an update replace that folder.
inline constexpr const char* kBundleMarker = "TELVANE-BUNDLE";

// The bundle a program belongs to: the folder of its executable as the kernel resolves it
// (/proc/self/exe), so that a symbolic link elsewhere, as in PREFIX/bin, names the bundle's
// folder. The program and the swap helper both take theirs from this one rule.
inline std::filesystem::path bundle_dir(const std::filesystem::path& executable) { return executable.parent_path(); }

// Succeeds when `dir` holds the marker; else the refusal, naming `dir`.
tv::Expected<void, std::string> check_installed_bundle(const std::filesystem::path& dir);

// The same for an update's unpacked top folder: a release without the marker could never be
// replaced by the next one.
tv::Expected<void, std::string> check_new_bundle(const std::filesystem::path& top);

}  // namespace updater
