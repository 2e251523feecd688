/*
 * Decides whether a directory is a bundle by looking for the marker file named by kBundleMarker at
 * its top, for both the installed copy and a freshly unpacked one.
 */
#include "updater/bundle.hpp"

#include <sys/stat.h>

namespace updater {
namespace {

bool holds_marker(const std::filesystem::path& dir) {
  struct stat st {};
  // lstat does not follow links, so a symlink or a folder carrying the marker's name does not
  // count.
  return ::lstat((dir / kBundleMarker).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

}  // namespace

tv::Expected<void, std::string> check_installed_bundle(const std::filesystem::path& dir) {
  if (holds_marker(dir)) return {};
  return tv::unexpected("not replacing " + dir.string() + ": it holds no " + kBundleMarker +
                        " file, so it is not a Telvane bundle");
}

tv::Expected<void, std::string> check_new_bundle(const std::filesystem::path& top) {
  if (holds_marker(top)) return {};
  return tv::unexpected(std::string("the update's top folder holds no ") + kBundleMarker + " file");
}

}  // namespace updater
