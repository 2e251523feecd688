// telvane-update-swap INSTALLED ARCHIVE SIGNATURE: run through pkexec when the installed
// application directory is not writable by the user. It trusts only the public key it was
// built with: the archive is verified, unpacked and swapped in by this process alone.
#include <cstdio>
#include <string>

#include "updater/build_settings.hpp"
#include "updater/install.hpp"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s INSTALLED-DIR ARCHIVE SIGNATURE\n", argv[0]);
    return 2;
  }
  auto key = updater::parse_public_key(updater::build_settings::pubkey);
  if (!key) {
    std::fprintf(stderr, "the built-in public key is unusable: %s\n", key.error().c_str());
    return 1;
  }
  auto r = updater::privileged_install(argv[1], argv[2], argv[3], *key);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  return 0;
}
