// Build tool: compiles every file of the built page into a C++ table of wv::EmbeddedFile, each
// brotli-compressed and keyed by its path below the page's folder.
// Usage: embed_gen OUT.cpp PAGE_DIR
#include <brotli/encode.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Type {
  std::string_view extension;
  std::string_view mime;
  bool text;
};

// What a Vite build may emit; a file of any other kind stops the build rather than being served
// under a guessed type.
constexpr Type kTypes[] = {
    {".html", "text/html", true},        {".js", "text/javascript", true}, {".css", "text/css", true},
    {".json", "application/json", true}, {".svg", "image/svg+xml", true},  {".png", "image/png", false},
    {".woff2", "font/woff2", false},
};

const Type* type_of(const fs::path& file) {
  const std::string extension = file.extension().string();
  for (const auto& t : kTypes) {
    if (t.extension == extension) return &t;
  }
  return nullptr;
}

bool compress(const std::vector<std::uint8_t>& in, bool text, std::vector<std::uint8_t>& out) {
  out.resize(BrotliEncoderMaxCompressedSize(in.size()) + 16);
  std::size_t size = out.size();
  const auto mode = text ? BROTLI_MODE_TEXT : BROTLI_MODE_GENERIC;
  if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, mode, in.size(), in.data(), &size,
                            out.data()) == BROTLI_FALSE) {
    return false;
  }
  out.resize(size);
  return true;
}

int fail(const std::string& text) {
  std::fprintf(stderr, "embed_gen: %s\n", text.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: embed_gen OUT.cpp PAGE_DIR\n");
    return 2;
  }
  const fs::path dir = argv[2];
  std::error_code ec;
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) files.push_back(it->path());
  }
  if (ec) return fail("cannot read " + dir.string() + ": " + ec.message());
  // By path, so that the same page always gives the same table.
  std::ranges::sort(files, {}, [&](const fs::path& p) { return p.lexically_relative(dir).generic_string(); });
  if (std::ranges::none_of(files, [&](const fs::path& p) { return p.lexically_relative(dir) == "index.html"; })) {
    return fail("no index.html in " + dir.string());
  }

  std::string out =
      "// Generated at build time. Do not edit.\n"
      "#include \"telvane/page_files.hpp\"\n\n#include <array>\n#include <cstdint>\n\n"
      "namespace {\n";
  std::string table = "const std::array<wv::EmbeddedFile, " + std::to_string(files.size()) + "> kFiles{{\n";
  std::vector<std::uint8_t> compressed;
  for (std::size_t n = 0; n < files.size(); ++n) {
    const std::string path = "/" + files[n].lexically_relative(dir).generic_string();
    const Type* type = type_of(files[n]);
    if (type == nullptr) return fail("no content type for " + path);
    if (path.find_first_of("\"\\") != std::string::npos) return fail("unusable file name " + path);
    std::ifstream in(files[n], std::ios::binary);
    if (!in) return fail("cannot read " + files[n].string());
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    if (!compress(bytes, type->text, compressed)) return fail("cannot compress " + path);
    const std::string name = "kData" + std::to_string(n);
    out += "const std::uint8_t " + name + "[] = {";
    for (std::size_t k = 0; k < compressed.size(); ++k) {
      if (k % 24 == 0) out += "\n";
      out += std::to_string(compressed[k]) + ",";
    }
    out += "\n};\n";
    table += "    {\"" + path + "\", \"" + std::string(type->mime) + "\", {" + name + ", sizeof " + name + "}},\n";
  }
  out += table +
         "}};\n}  // namespace\n\nnamespace telvane {\n"
         "wv::EmbeddedFiles page_files() { return kFiles; }\n}  // namespace telvane\n";
  std::ofstream o(argv[1], std::ios::binary);
  o << out;
  return o ? 0 : 1;
}
