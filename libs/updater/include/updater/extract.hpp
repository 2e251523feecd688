// Safe unpacking of an update archive (tar.gz with one top folder).
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include <tv/expected.hpp>

namespace updater {

// Caps on what one archive may unpack to, far above any release: a small archive can
// expand a thousandfold.
struct ExtractLimits {
  std::uint64_t max_bytes = 2ull << 30;  // the entries' sizes together
  std::uint64_t max_entries = 100'000;
};

// Unpacks `archive` into the existing directory `dest` and returns dest/TOP, the archive's
// single top folder. Refuses absolute names, "..", links whose target leaves the top folder,
// device files, fifos and sockets, and entries outside the top folder. Before writing
// anything it reads the entries' headers through and refuses an archive beyond `limits` or
// larger than the free space of dest's filesystem. On failure what was written so far stays
// in `dest` for the caller to remove.
tv::Expected<std::filesystem::path, std::string> extract_bundle(std::span<const std::uint8_t> archive,
                                                                const std::filesystem::path& dest,
                                                                const ExtractLimits& limits = {});

}  // namespace updater
