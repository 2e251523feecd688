#include "wv/downloads.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <system_error>

namespace wv {

std::optional<std::string> safe_file_name(std::string_view name) {
  // Only the last path component counts; the page may not choose a folder.
  if (const auto slash = name.find_last_of("/\\"); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7f) continue;
    out.push_back(c);
  }
  // Trim blanks and dots at the ends: no hidden files, no "." or "..".
  const auto first = out.find_first_not_of(" .");
  if (first == std::string::npos) return std::nullopt;
  out.erase(0, first);
  out.erase(out.find_last_not_of(" .") + 1);
  if (out.size() > 255) {
    out.resize(255);
    // Do not leave half of a UTF-8 sequence at the cut.
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && (static_cast<unsigned char>(out.back()) & 0x80) != 0) out.pop_back();
  }
  if (out.empty()) return std::nullopt;
  return out;
}

tv::Expected<std::filesystem::path, std::string> save_download(const std::filesystem::path& dir, std::string_view name,
                                                               std::string_view text) {
  const auto safe = safe_file_name(name);
  if (!safe) return tv::unexpected("Invalid file name: " + std::string(name));
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) return tv::unexpected("Cannot create " + dir.string() + ": " + ec.message());
  const auto path = dir / *safe;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (!file) return tv::unexpected("Cannot write " + path.string());
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) return tv::unexpected("Cannot write " + path.string());
  return path;
}

std::optional<std::filesystem::path> downloads_dir() {
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && *env != '\0') {
    home = env;
  } else {
    // No HOME: the password database still knows the user's home folder.
    std::string buffer(16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr) {
      home = found->pw_dir;
    }
  }
  if (home.empty()) return std::nullopt;
  return std::filesystem::path(home) / "Downloads";
}

}  // namespace wv
