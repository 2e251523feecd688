/*
 * Parses and orders semantic versions: major.minor.patch with optional pre-release identifiers
 * after '-' and build metadata after '+', plus an accepted leading 'v'. parse_version splits off
 * the build metadata first, then the pre-release, then reads the three numbers; compare follows
 * semver precedence and ignores build metadata.
 */
#include "updater/semver.hpp"

#include <algorithm>
#include <charconv>
#include <tuple>

namespace updater {
namespace {

bool all_digits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool identifier_chars(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
  });
}

bool parse_number(std::string_view s, std::uint64_t& out) {
  // Rejects leading zeros except in "0" itself; from_chars fails on values beyond the uint64
  // range.
  if (!all_digits(s) || (s.size() > 1 && s[0] == '0')) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc{} && end == s.data() + s.size();
}

// Always yields at least one part and keeps empty ones, e.g. "1..2" gives "1", "", "2";
// identifier_chars and parse_number both reject the empty part.
std::vector<std::string_view> split_dots(std::string_view s) {
  std::vector<std::string_view> parts;
  for (;;) {
    auto dot = s.find('.');
    parts.push_back(s.substr(0, dot));
    if (dot == std::string_view::npos) return parts;
    s.remove_prefix(dot + 1);
  }
}

}  // namespace

std::string Version::to_string() const {
  std::string s = std::to_string(major) + "." + std::to_string(minor) + "." + std::to_string(patch);
  for (std::size_t i = 0; i < pre.size(); ++i) s += (i == 0 ? "-" : ".") + pre[i];
  if (!build.empty()) s += "+" + build;
  return s;
}

tv::Expected<Version, std::string> parse_version(std::string_view text) {
  const std::string bad = "invalid version: " + std::string(text);
  if (!text.empty() && text[0] == 'v') text.remove_prefix(1);
  Version v;
  // The first '+' is split off before any '-' is looked for, so hyphens in build metadata are not
  // read as a pre-release.
  if (auto plus = text.find('+'); plus != std::string_view::npos) {
    auto build = text.substr(plus + 1);
    for (auto id : split_dots(build))
      if (!identifier_chars(id)) return tv::unexpected(bad);
    v.build = std::string(build);
    text = text.substr(0, plus);
  }
  // The first '-' starts the pre-release, which may hold more hyphens; numeric identifiers may not
  // have leading zeros.
  if (auto dash = text.find('-'); dash != std::string_view::npos) {
    for (auto id : split_dots(text.substr(dash + 1))) {
      if (!identifier_chars(id)) return tv::unexpected(bad);
      if (all_digits(id) && id.size() > 1 && id[0] == '0') return tv::unexpected(bad);
      v.pre.emplace_back(id);
    }
    text = text.substr(0, dash);
  }
  auto core = split_dots(text);
  if (core.size() != 3 || !parse_number(core[0], v.major) || !parse_number(core[1], v.minor) ||
      !parse_number(core[2], v.patch))
    return tv::unexpected(bad);
  return v;
}

std::strong_ordering compare(const Version& a, const Version& b) {
  // Build metadata never takes part in the ordering.
  if (auto c = std::tie(a.major, a.minor, a.patch) <=> std::tie(b.major, b.minor, b.patch); c != 0) return c;
  // A version without pre-release identifiers ranks above one with them.
  if (a.pre.empty() != b.pre.empty()) return a.pre.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  for (std::size_t i = 0; i < std::min(a.pre.size(), b.pre.size()); ++i) {
    const auto& x = a.pre[i];
    const auto& y = b.pre[i];
    const bool xn = all_digits(x), yn = all_digits(y);
    if (xn && yn) {
      if (auto c = x.size() <=> y.size(); c != 0) return c;  // no leading zeros, so length orders
      // Digit strings of equal length compare the same as text and as numbers, so huge identifiers
      // cannot overflow.
      if (auto c = x <=> y; c != 0) return c;
    } else if (xn != yn) {
      // Numeric identifiers rank below alphanumeric ones, e.g. 1.0.0-1 < 1.0.0-alpha.
      return xn ? std::strong_ordering::less : std::strong_ordering::greater;
    } else if (auto c = x <=> y; c != 0) {
      return c;
    }
  }
  // When all shared identifiers are equal, more identifiers rank higher: 1.0.0-alpha <
  // 1.0.0-alpha.1.
  return a.pre.size() <=> b.pre.size();
}

}  // namespace updater
