/*
 * Builds the platform keys and endpoint URLs used to look for an update, and reads the release
 * description a server returns. fill_endpoint puts target, arch and the current version into a URL
 * template, whether its braces are written literally or percent-encoded. parse_release takes the
 * first platform entry, tried in the order of the given keys, that has both url and signature
 * strings, and falls back to top-level ones. host_never_resolves spots hosts under the reserved
 * invalid domain, and signed_version reads the version from a signed comment.
 */
#include "updater/release.hpp"

#include <algorithm>

namespace updater {

// The architecture is fixed at compile time; an unlisted one stops the build instead of yielding a
// key no release would match.
Platform build_platform() {
#if defined(__x86_64__)
  constexpr const char* arch = "x86_64";
#elif defined(__aarch64__)
  constexpr const char* arch = "aarch64";
#elif defined(__arm__)
  constexpr const char* arch = "armv7";
#elif defined(__i386__)
  constexpr const char* arch = "i686";
#elif defined(__riscv) && __riscv_xlen == 64
  constexpr const char* arch = "riscv64";
#else
#error "unknown architecture for the update platform key"
#endif
  return Platform{"linux", arch, "dir"};
}

std::vector<std::string> platform_keys(const Platform& p) {
  // Most specific first, e.g. "linux-x86_64-dir" then "linux-x86_64", so parse_release prefers the
  // entry for this bundle kind.
  return {p.target + "-" + p.arch + "-" + p.bundle, p.target + "-" + p.arch};
}

namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
  // Moving past the inserted text keeps a value that itself holds the placeholder from being
  // replaced again.
  for (std::size_t pos = 0; (pos = s.find(from, pos)) != std::string::npos; pos += to.size())
    s.replace(pos, from.size(), to);
}

bool equal_icase(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
}

// "%7B%7Bname%7D%7D" with the escapes' hex digits in either case.
void replace_escaped(std::string& s, std::string_view name, std::string_view value) {
  // Two "%7B" of 3 characters each, the name, then two "%7D": 12 plus the name, e.g. 16 for
  // "arch".
  const std::size_t len = 12 + name.size();
  for (std::size_t pos = 0; pos + len <= s.size();) {
    std::string_view w(s.data() + pos, len);
    // Only the escapes compare without regard to case; the name must match exactly.
    if (equal_icase(w.substr(0, 6), "%7b%7b") && w.substr(6, name.size()) == name &&
        equal_icase(w.substr(6 + name.size()), "%7d%7d")) {
      s.replace(pos, len, value);
      // Skips the inserted value so it is never scanned again; otherwise the window moves by one
      // character.
      pos += value.size();
    } else {
      ++pos;
    }
  }
}

// A missing key and a value that is not a string both count as absent.
std::optional<std::string> string_field(const nlohmann::json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string fill_endpoint(std::string_view url_template, const Platform& platform, std::string_view current_version) {
  std::string url(url_template);
  const std::pair<std::string_view, std::string_view> values[] = {
      {"target", platform.target}, {"arch", platform.arch}, {"current_version", current_version}};
  for (auto [name, value] : values) {
    // Each name is replaced in both spellings before the next one, in the order target, arch,
    // current_version.
    replace_all(url, "{{" + std::string(name) + "}}", value);
    replace_escaped(url, name, value);
  }
  return url;
}

bool host_never_resolves(std::string_view url) {
  const auto scheme_end = url.find("://");
  if (scheme_end == std::string_view::npos) return false;
  auto authority = url.substr(scheme_end + 3);
  authority = authority.substr(0, authority.find_first_of("/?#"));
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
  if (authority.starts_with('[')) return false;  // an IPv6 address
  auto host = authority.substr(0, authority.find(':'));
  if (host.ends_with('.')) host.remove_suffix(1);
  constexpr std::string_view tld = "invalid";
  if (host.size() < tld.size() || !equal_icase(host.substr(host.size() - tld.size()), tld)) return false;
  return host.size() == tld.size() || host[host.size() - tld.size() - 1] == '.';
}

tv::Expected<Release, std::string> parse_release(std::string_view body, const std::vector<std::string>& keys) {
  // Parses without exceptions: bad input yields a discarded value, which is checked next.
  auto json = nlohmann::json::parse(body, nullptr, false);
  if (json.is_discarded() || !json.is_object())
    return tv::unexpected(std::string("release description is not a JSON object"));
  auto version_text = string_field(json, "version");
  if (!version_text) return tv::unexpected(std::string("release description has no version"));
  auto version = parse_version(*version_text);
  if (!version) return tv::unexpected(version.error());

  Release r;
  r.version = *version;
  r.version_text = *version_text;
  // notes defaults to empty, while pub_date stays absent when missing.
  r.notes = string_field(json, "notes").value_or("");
  r.pub_date = string_field(json, "pub_date");

  const nlohmann::json* source = nullptr;
  if (auto platforms = json.find("platforms"); platforms != json.end() && platforms->is_object()) {
    for (const auto& key : keys) {
      auto entry = platforms->find(key);
      // An entry missing either string is passed over, so a later, less specific key can still
      // match.
      if (entry != platforms->end() && entry->is_object() && string_field(*entry, "url") &&
          string_field(*entry, "signature")) {
        source = &*entry;
        break;
      }
    }
  }
  if (!source && string_field(json, "url") && string_field(json, "signature")) source = &json;
  // keys must hold at least one key, since front() names it in the message.
  if (!source) return tv::unexpected(std::string("release description has no url and signature for ") + keys.front());
  r.url = *string_field(*source, "url");
  r.signature = *string_field(*source, "signature");
  r.raw = std::move(json);
  return r;
}

tv::Expected<Version, std::string> signed_version(std::string_view comment) {
  constexpr std::string_view kField = "version:";
  // Only a comment the signer wrote for this purpose: minisign's own default holds the
  // signed file's name, in which any text can stand.
  if (!comment.starts_with(kField)) return tv::unexpected(std::string("the signed comment names no version"));
  // Fields are split on spaces and tabs, and only one "version:" field may appear; e.g.
  // "version:1.2.0 file:x" yields 1.2.0.
  std::optional<std::string_view> found;
  while (!comment.empty()) {
    const auto end = comment.find_first_of(" \t");
    const auto field = comment.substr(0, end);
    if (field.starts_with(kField)) {
      if (found) return tv::unexpected(std::string("the signed comment names more than one version"));
      found = field.substr(kField.size());
    }
    if (end == std::string_view::npos) break;
    comment.remove_prefix(end + 1);
  }
  // found is always set here, because the first field starts with "version:".
  auto v = parse_version(*found);
  if (!v) return tv::unexpected("the signed comment's version is not valid: " + v.error());
  return v;
}

}  // namespace updater
