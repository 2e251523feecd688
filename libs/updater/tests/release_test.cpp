/*
 * Tests the release-description side of the updater: filling placeholders in the update endpoint
 * URL, spotting hosts under .invalid, choosing platform keys, parsing the release JSON and taking
 * the version from a signed trusted comment. All release parsing here uses the keys of one fixed
 * Linux x86_64 folder-bundle platform.
 */
#include <gtest/gtest.h>

#include "updater/release.hpp"

namespace {

const updater::Platform kPlatform{"linux", "x86_64", "dir"};
// Lists the bundle-specific key before the plain target-arch key, as the Platform test pins down.
const auto kKeys = updater::platform_keys(kPlatform);

TEST(Endpoint, FillsPlainAndPercentEncodedPlaceholders) {
  EXPECT_EQ(updater::fill_endpoint("https://h/update/{{target}}/{{arch}}/{{current_version}}", kPlatform, "1.1.0"),
            "https://h/update/linux/x86_64/1.1.0");
  // Encoded braces match in upper, lower and mixed case. Other escapes such as %2F pass through
  // unchanged.
  EXPECT_EQ(
      updater::fill_endpoint("https://h/u/%7B%7Btarget%7D%7D/%7b%7barch%7d%7d?v=%7B%7bcurrent_version%7d%7D&x=%2F",
                             kPlatform, "1.1.0"),
      "https://h/u/linux/x86_64?v=1.1.0&x=%2F");
}

TEST(Endpoint, HostsUnderInvalidNeverResolve) {
  // true when the URL's host is invalid or ends in .invalid, in any letter case and with a
  // trailing dot, after user info, port and query are set aside. false when the word appears only
  // in the path, query, user info or a longer label, and for IP literals or text with no scheme.
  const std::pair<const char*, bool> cases[] = {
      {"https://updates.telvane.invalid/update/linux/x86_64/1.1.0", true},
      {"https://UPDATES.Telvane.INVALID./update", true},
      {"https://invalid/update", true},
      {"https://user:pw@host.invalid:8443/update", true},
      {"https://host.invalid?v=1", true},
      {"https://invalid.example.com/update", false},
      {"https://example.notinvalid/update", false},
      {"https://example.invalidx/update", false},
      {"https://example.com/update/host.invalid", false},
      {"https://example.com/?next=https://x.invalid", false},
      {"https://a.invalid@example.com/update", false},
      {"https://127.0.0.1:8443/update", false},
      {"https://[::1]:8443/update", false},
      {"updates.telvane.invalid", false},
  };
  for (auto [url, never] : cases) EXPECT_EQ(updater::host_never_resolves(url), never) << url;
}

TEST(Platform, KeysPreferTheBundleKind) {
  EXPECT_EQ(kKeys, (std::vector<std::string>{"linux-x86_64-dir", "linux-x86_64"}));
  // build_platform reflects the platform this test binary was built for, so these two checks
  // assume a Linux folder build.
  EXPECT_EQ(updater::build_platform().target, "linux");
  EXPECT_EQ(updater::build_platform().bundle, "dir");
}

TEST(Release, TopLevelDownload) {
  auto r = updater::parse_release(
      R"({"version":"1.2.0","notes":"Fixes","pub_date":"2024-05-01T10:00:00Z","url":"https://h/a.tar.gz","signature":"c2ln"})",
      kKeys);
  ASSERT_TRUE(r) << r.error();
  EXPECT_EQ(r->version.to_string(), "1.2.0");
  EXPECT_EQ(r->notes, "Fixes");
  EXPECT_EQ(r->pub_date, "2024-05-01T10:00:00Z");
  EXPECT_EQ(r->url, "https://h/a.tar.gz");
  EXPECT_EQ(r->signature, "c2ln");
  // raw holds the parsed description itself, so fields beyond the typed ones can still be read.
  EXPECT_EQ(r->raw["pub_date"], "2024-05-01T10:00:00Z");
}

TEST(Release, PlatformEntriesInKeyOrder) {
  // Each case is the platforms object of a description that has no top-level url.
  struct Case {
    const char* platforms;
    const char* url;  // expected; nullptr: no usable entry
  } cases[] = {
      {R"({"linux-x86_64-dir":{"url":"A","signature":"s"},"linux-x86_64":{"url":"B","signature":"s"}})", "A"},
      {R"({"linux-x86_64":{"url":"B","signature":"s"}})", "B"},
      // An entry without a signature is passed over.
      {R"({"linux-x86_64-dir":{"url":"A"},"linux-x86_64":{"url":"B","signature":"s"}})", "B"},
      {R"({"darwin-x86_64":{"url":"C","signature":"s"}})", nullptr},
      {R"({"linux-x86_64":{"signature":"s"}})", nullptr},
  };
  // Entries are tried in kKeys order, and the first with both url and signature wins. An entry
  // lacking either field is skipped, and with no usable entry the release is refused.
  for (const auto& c : cases) {
    auto r = updater::parse_release(std::string(R"({"version":"2.0.0","platforms":)") + c.platforms + "}", kKeys);
    if (c.url) {
      ASSERT_TRUE(r) << c.platforms << ": " << r.error();
      EXPECT_EQ(r->url, c.url) << c.platforms;
      EXPECT_EQ(r->notes, "");
      // pub_date is optional and stays empty when the description has none.
      EXPECT_FALSE(r->pub_date);
    } else {
      EXPECT_FALSE(r) << c.platforms;
    }
  }
}

TEST(Release, RefusesUnreadableDescriptions) {
  // Refused: empty or non-JSON text, a non-object, a missing, two-part or non-string version, and
  // a missing url or signature.
  for (const char* body : {"", "not json", "[]", R"({"url":"u","signature":"s"})",
                           R"({"version":"1.2","url":"u","signature":"s"})", R"({"version":"1.2.0","signature":"s"})",
                           R"({"version":"1.2.0","url":"u"})", R"({"version":1,"url":"u","signature":"s"})"}) {
    EXPECT_FALSE(updater::parse_release(body, kKeys)) << body;
  }
}

TEST(Release, SignedVersionComesFromTheTrustedComment) {
  // Only comments that begin with "version:" and hold a full version up to the first tab or the
  // end are accepted. A version after a space, followed by more text, in a later field or inside a
  // file name is refused, so the file-name part of minisign's default comment can never supply
  // one.
  struct Case {
    const char* comment;
    const char* version;  // expected; nullptr: refused
  } cases[] = {
      {"version:1.2.0", "1.2.0"},
      {"version:1.2.0-rc.1\ttimestamp:1718000000\tfile:Telvane-1.2.0.tar.gz", "1.2.0-rc.1"},
      {"release Telvane-1.2.0.tar.gz", nullptr},  // the version only in a file name
      // minisign's default comment: the file's name, which can hold anything, comes first
      {"timestamp:1718000000\tfile:Telvane version:9.0.0.tar.gz\thashed", nullptr},
      {"timestamp:1718000000\tfile:Telvane version:9.0.0-1.tar.gz\thashed", nullptr},  // names a valid version
      {"timestamp:1718000000\tfile:Telvane-1.2.0.tar.gz\tversion:1.2.0", nullptr},
      {" version:1.2.0", nullptr},
      {"version:", nullptr},
      {"version:1.2", nullptr},
      {"xversion:1.2.0", nullptr},
      {"version:1.2.0 version:1.3.0", nullptr},
      {"", nullptr},
  };
  for (const auto& c : cases) {
    auto v = updater::signed_version(c.comment);
    if (c.version) {
      ASSERT_TRUE(v) << c.comment << ": " << v.error();
      EXPECT_EQ(v->to_string(), c.version) << c.comment;
    } else {
      EXPECT_FALSE(v) << c.comment;
    }
  }
}

}  // namespace
