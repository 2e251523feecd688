// The update endpoint and the release description it answers with.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>
#include <tv/expected.hpp>

#include "updater/semver.hpp"

namespace updater {

// What this build is, for the endpoint template and the release's platform keys.
struct Platform {
  std::string target;  // "linux"
  std::string arch;    // "x86_64", "aarch64", ...
  std::string bundle;  // "dir": the installed application is a directory
};

// The platform this program was compiled for.
Platform build_platform();

// "linux-x86_64-dir" first, then "linux-x86_64".
std::vector<std::string> platform_keys(const Platform& platform);

// Fills {{target}}, {{arch}} and {{current_version}}, also with percent-encoded braces
// (%7B%7Btarget%7D%7D, either case).
std::string fill_endpoint(std::string_view url_template, const Platform& platform, std::string_view current_version);

// Whether the URL's host lies under "invalid", which never resolves (RFC 6761): the built-in
// placeholder endpoint does, and is never asked.
bool host_never_resolves(std::string_view url);

// Size bounds, far above any real release: anything larger is refused unread.
inline constexpr std::uint64_t kMaxDescriptionBytes = 1ull << 20;  // the check's answer
inline constexpr std::uint64_t kMaxArchiveBytes = 512ull << 20;    // the release archive
inline constexpr std::uint64_t kMaxSignatureBytes = 64ull << 10;   // its .minisig text

struct Release {
  Version version;
  std::string version_text;  // as the server wrote it
  std::string notes;         // empty when absent
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;  // Base64 text of the minisign signature file
  nlohmann::json raw;     // the whole description
};

// The version a release's signature vouches for: the minisign trusted comment's first field,
// `version:X`, signed with `minisign -S -t "version:1.2.0 ..."` (fields apart by spaces or
// tabs). Exactly one such field, holding a semantic version; a comment that begins otherwise,
// as minisign's default "timestamp:...\tfile:NAME\thashed" does, names no version.
tv::Expected<Version, std::string> signed_version(std::string_view trusted_comment);

// Reads a release description. The download comes from the first platform key whose
// entry has both `url` and `signature`, or else from the top level.
tv::Expected<Release, std::string> parse_release(std::string_view body, const std::vector<std::string>& keys);

}  // namespace updater
