// telvane-update-swap INSTALLED NEW: run through pkexec when the installed application
// directory is not writable by the user.
#include <cstdio>

#include "updater/install.hpp"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INSTALLED-DIR NEW-DIR\n", argv[0]);
    return 2;
  }
  auto r = updater::privileged_swap(argv[1], argv[2]);
  if (!r) {
    std::fprintf(stderr, "%s\n", r.error().c_str());
    return 1;
  }
  return 0;
}
