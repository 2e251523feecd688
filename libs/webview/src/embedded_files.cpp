#include "wv/embedded_files.hpp"

#include <brotli/decode.h>

#include <memory>

namespace wv {

const EmbeddedFile* find_file(EmbeddedFiles files, std::string_view path) {
  if (path.empty() || path == "/") path = "/index.html";
  for (const auto& file : files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

std::optional<std::string> decompress(const EmbeddedFile& file) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  std::string out;
  size_t available_in = file.brotli.size();
  const uint8_t* next_in = file.brotli.data();
  for (;;) {
    const size_t used = out.size();
    out.resize(used + 64 * 1024);
    size_t available_out = out.size() - used;
    auto* next_out = reinterpret_cast<uint8_t*>(out.data() + used);
    const auto result =
        BrotliDecoderDecompressStream(state.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    out.resize(out.size() - available_out);
    if (result == BROTLI_DECODER_RESULT_SUCCESS) {
      // Bytes after the end of the stream mean the entry is not what was embedded.
      if (available_in != 0) return std::nullopt;
      return out;
    }
    // Needing more input once all of it was given means the data is truncated.
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) return std::nullopt;
  }
}

}  // namespace wv
