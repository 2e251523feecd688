// Saving a file the page hands over (the page's CSV exports) into the downloads folder.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <tv/expected.hpp>

namespace wv {

// The page's file name reduced to a plain base name: no folders, no "." or "..", no
// control characters, at most 255 bytes. Nothing when nothing usable is left.
std::optional<std::string> safe_file_name(std::string_view name);

// Writes `text` to DIR/NAME (NAME made safe; DIR created when missing), replacing an
// older file of that name. Returns the file's path.
tv::Expected<std::filesystem::path, std::string> save_download(const std::filesystem::path& dir, std::string_view name,
                                                               std::string_view text);

// The user's downloads folder, "$HOME/Downloads"; nothing without a home folder.
std::optional<std::filesystem::path> downloads_dir();

}  // namespace wv
