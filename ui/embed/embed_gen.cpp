// Build tool: turns brotli-compressed page files into a C++ table of wv::EmbeddedFile.
// Usage: embed_gen OUT.cpp PATH MIME FILE [PATH MIME FILE ...]
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2 || (argc - 2) % 3 != 0) {
    std::fprintf(stderr, "usage: embed_gen OUT.cpp PATH MIME FILE...\n");
    return 2;
  }
  std::string out =
      "// Generated at build time. Do not edit.\n"
      "#include \"telvane/page_files.hpp\"\n\n#include <array>\n#include <cstdint>\n\n"
      "namespace {\n";
  std::string table = "const std::array<wv::EmbeddedFile, " + std::to_string((argc - 2) / 3) + "> kFiles{{\n";
  for (int i = 2, n = 0; i < argc; i += 3, ++n) {
    std::ifstream in(argv[i + 2], std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "embed_gen: cannot read %s\n", argv[i + 2]);
      return 1;
    }
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), {});
    const std::string name = "kData" + std::to_string(n);
    out += "const std::uint8_t " + name + "[] = {";
    for (std::size_t k = 0; k < bytes.size(); ++k) {
      if (k % 24 == 0) out += "\n";
      out += std::to_string(bytes[k]) + ",";
    }
    out += "\n};\n";
    table += "    {\"" + std::string(argv[i]) + "\", \"" + argv[i + 1] + "\", {" + name + ", sizeof " + name + "}},\n";
  }
  out += table +
         "}};\n}  // namespace\n\nnamespace telvane {\n"
         "wv::EmbeddedFiles page_files() { return kFiles; }\n}  // namespace telvane\n";
  std::ofstream o(argv[1], std::ios::binary);
  o << out;
  return o ? 0 : 1;
}
