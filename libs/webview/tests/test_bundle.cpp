#include "test_bundle.hpp"

#include <brotli/encode.h>

namespace wv::test {

std::vector<std::uint8_t> brotli_compress(const std::string& content) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(content.size()) + 16);
  size_t size = out.size();
  if (BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, content.size(),
                            reinterpret_cast<const uint8_t*>(content.data()), &size, out.data()) == BROTLI_FALSE) {
    return {};
  }
  out.resize(size);
  return out;
}

TestBundle::TestBundle(std::vector<PageFile> files) : sources_(std::move(files)) {
  for (const auto& file : sources_) {
    const auto& data = compressed_.emplace_back(brotli_compress(file.content));
    entries_.push_back(EmbeddedFile{file.path, file.mime, data});
  }
}

}  // namespace wv::test
