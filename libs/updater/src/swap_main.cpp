// telvane-update-swap INSTALLED ARCHIVE SIGNATURE: run through pkexec when the installed
// application directory is not writable by the user. It trusts only what it was built with
// and where it sits: the public key, its own version as the installed one, and its own
// bundle, the folder of its executable, as the only one it replaces (INSTALLED must name that
// folder, which must hold the bundle marker). The archive is verified, unpacked and swapped in
// by this process alone.
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include <pwd.h>
#include <unistd.h>

#include "updater/install.hpp"
#include "updater/process.hpp"

#ifdef TV_SWAP_TEST_BUILD
// The tests' build of the helper, never installed: a key the tests sign with.
constexpr std::string_view kPubkey = TV_SWAP_TEST_PUBKEY;
constexpr std::string_view kVersion = TV_SWAP_TEST_VERSION;
#else
#include "updater/build_settings.hpp"
constexpr std::string_view kPubkey = updater::build_settings::pubkey;
constexpr std::string_view kVersion = TV_SWAP_VERSION;
#endif

namespace {

int fail(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  return 1;
}

// The user who asked: pkexec runs this as root and names the caller in PKEXEC_UID, which its
// own caller cannot set; without it, whoever runs the helper.
bool caller(uid_t& uid, gid_t& gid) {
  uid = ::getuid();
  gid = ::getgid();
  const char* asked = ::getuid() == 0 ? std::getenv("PKEXEC_UID") : nullptr;
  if (!asked) return true;
  const std::string_view text(asked);
  unsigned long id = 0;
  const auto [end, err] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (err != std::errc() || end != text.data() + text.size()) return false;
  const passwd* pw = ::getpwuid(static_cast<uid_t>(id));
  if (!pw) return false;
  uid = pw->pw_uid;
  gid = pw->pw_gid;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INSTALLED-DIR ARCHIVE SIGNATURE\n", argv[0]);
    return 2;
  }
  updater::HelperTrust trust;
  auto key = updater::parse_public_key(kPubkey);
  if (!key) return fail("the built-in public key is unusable: " + key.error());
  trust.key = *key;
  auto version = updater::parse_version(kVersion);
  if (!version) return fail("the built-in version is unusable: " + version.error());
  trust.installed_version = *version;
  auto exe = updater::running_executable();
  if (!exe) return fail(exe.error());
  trust.install_dir = updater::bundle_dir(*exe);
  if (!caller(trust.reader_uid, trust.reader_gid)) return fail("cannot tell who asked for the update");
  auto r = updater::privileged_install(trust, argv[1], argv[2], argv[3]);
  if (!r) return fail(r.error());
  return 0;
}
