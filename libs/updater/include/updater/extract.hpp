// Safe unpacking of an update archive (tar.gz with one top folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <tv/expected.hpp>

namespace updater {

// Unpacks `archive` into the existing directory `dest` and returns dest/TOP, the archive's
// single top folder. Refuses absolute names, "..", links whose target leaves the top folder,
// device files, fifos and sockets, and entries outside the top folder. On failure what was
// written so far stays in `dest` for the caller to remove.
tv::Expected<std::filesystem::path, std::string> extract_bundle(std::span<const std::uint8_t> archive,
                                                                const std::filesystem::path& dest);

}  // namespace updater
