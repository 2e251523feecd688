// Build tool: decodes a PNG into a C++ table of its RGBA pixels for wv::WindowIcon.
// Usage: icon_gen OUT.cpp PNG WIDTH HEIGHT   (fails unless the PNG is WIDTH x HEIGHT)
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

struct Unref {
  void operator()(GdkPixbuf* pixbuf) const { g_object_unref(pixbuf); }
};
using Pixbuf = std::unique_ptr<GdkPixbuf, Unref>;

int fail(const std::string& text) {
  std::fprintf(stderr, "icon_gen: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: icon_gen OUT.cpp PNG WIDTH HEIGHT\n");
    return 2;
  }
  const int width = std::stoi(argv[3]);
  const int height = std::stoi(argv[4]);
  GError* error = nullptr;
  Pixbuf loaded(gdk_pixbuf_new_from_file(argv[2], &error));
  if (!loaded) {
    const std::string text = error != nullptr ? error->message : "unknown error";
    g_clear_error(&error);
    return fail("cannot read " + std::string(argv[2]) + ": " + text);
  }
  // An opaque PNG gets an alpha channel, so the table is always RGBA.
  Pixbuf pixbuf(gdk_pixbuf_add_alpha(loaded.get(), FALSE, 0, 0, 0));
  if (!pixbuf || gdk_pixbuf_get_bits_per_sample(pixbuf.get()) != 8 || gdk_pixbuf_get_n_channels(pixbuf.get()) != 4) {
    return fail(std::string(argv[2]) + " is no 8-bit RGB picture");
  }
  if (gdk_pixbuf_get_width(pixbuf.get()) != width || gdk_pixbuf_get_height(pixbuf.get()) != height) {
    return fail(std::string(argv[2]) + " is " + std::to_string(gdk_pixbuf_get_width(pixbuf.get())) + " x " +
                std::to_string(gdk_pixbuf_get_height(pixbuf.get())) + ", not " + argv[3] + " x " + argv[4]);
  }
  const auto* pixels = gdk_pixbuf_read_pixels(pixbuf.get());
  const auto stride = static_cast<std::size_t>(gdk_pixbuf_get_rowstride(pixbuf.get()));
  const auto row = static_cast<std::size_t>(width) * 4;

  std::string out = "// Generated at build time from " + std::string(argv[2]) +
                    ". Do not edit.\n"
                    "#include \"telvane/window_icon.hpp\"\n\n#include <cstdint>\n\nnamespace {\n"
                    "const std::uint8_t kRgba[] = {";
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < row; ++x) {
      if (x % 32 == 0) out += "\n";
      out += std::to_string(pixels[y * stride + x]) + ",";
    }
  }
  out += "\n};\n}  // namespace\n\nnamespace telvane {\nwv::WindowIcon window_icon() { return {" +
         std::to_string(width) + ", " + std::to_string(height) + ", kRgba}; }\n}  // namespace telvane\n";
  std::ofstream o(argv[1], std::ios::binary);
  o << out;
  return o ? 0 : 1;
}
