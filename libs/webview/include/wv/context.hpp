// The fixed configuration the program carries from its build.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wv/embedded_files.hpp"
#include "wv/grant.hpp"

namespace wv {

struct WindowConfig {
  std::string label;
  std::string url;  // a page of the bundle, e.g. "index.html" or "index.html#/sim"
  std::string title;
  int width = 800;  // inner size in logical pixels
  int height = 600;
  std::optional<int> min_width;
  std::optional<int> min_height;
  bool center = false;
  bool resizable = true;
};

struct UpdaterConfig {
  std::vector<std::string> endpoints;  // URL templates with {{target}}, {{arch}}, {{current_version}}
  std::string pubkey;                  // Base64 text of a minisign public-key file
};

// The icon every window shows: width x height pixels, 8-bit RGBA (not premultiplied), rows
// without padding. Static data, as the page files are.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::span<const std::uint8_t> rgba;
};

struct Context {
  std::string product_name;
  std::string version;                // semantic version
  std::string identifier;             // reverse-DNS application id
  std::vector<WindowConfig> windows;  // created at start
  UpdaterConfig updater;
  Grant grant;
  EmbeddedFiles files;
  WindowIcon icon;  // none when empty
  // Empty: the windows show the embedded pages. Otherwise the root of a development server,
  // "http://localhost:1420/", whose pages the windows load instead.
  std::string dev_url;
};

}  // namespace wv
