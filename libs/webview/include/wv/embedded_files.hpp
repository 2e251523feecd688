// The page files compiled into the program, brotli-compressed, keyed by path.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace wv {

struct EmbeddedFile {
  std::string_view path;  // "/index.html", "/assets/index.js", ...
  std::string_view mime;  // "text/html", "text/javascript", "text/css"
  std::span<const std::uint8_t> brotli;
};

using EmbeddedFiles = std::span<const EmbeddedFile>;

// Looks a request path up ("/" and "" mean "/index.html"); nullptr when unknown.
const EmbeddedFile* find_file(EmbeddedFiles files, std::string_view path);

// The file's bytes, or nothing when the compressed data is damaged.
std::optional<std::string> decompress(const EmbeddedFile& file);

}  // namespace wv
