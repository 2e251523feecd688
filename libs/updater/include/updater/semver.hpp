// Semantic versions (semver 2.0.0): parsing and precedence.
#pragma once

#include <compare>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <tv/expected.hpp>

namespace updater {

struct Version {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre;  // dot-separated pre-release identifiers
  std::string build;             // build metadata; ignored by precedence

  std::string to_string() const;
};

// Accepts "1.2.3", "1.2.3-rc.1+build.5" and a leading "v".
tv::Expected<Version, std::string> parse_version(std::string_view text);

// Precedence order; build metadata does not count.
std::strong_ordering compare(const Version& a, const Version& b);

}  // namespace updater
