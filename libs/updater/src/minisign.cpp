/*
 * Reads minisign public keys and verifies detached minisign signatures with libsodium. Both entry
 * points accept either the file text or a Base64 encoding of the whole file: file_text settles
 * which by looking for the untrusted-comment header, lines_of splits the result, and base64_decode
 * turns each key or signature line into bytes. verify checks the Ed25519 signature over the data,
 * or over its BLAKE2b hash in the prehashed form, then checks a second signature over that
 * signature plus the trusted comment, and returns the comment only when both hold. Each entry
 * point calls sodium_init before any other libsodium call.
 */
#include "updater/minisign.hpp"

#include <cstring>
#include <optional>
#include <vector>

#include <sodium.h>

namespace updater {
namespace {

constexpr std::string_view kUntrusted = "untrusted comment:";
constexpr std::string_view kTrusted = "trusted comment: ";

std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
  // Base64 gives at most 3 bytes per 4 characters, and the extra 3 leave room for a length that is
  // not a multiple of 4; e.g. 6 characters get 1*3+3 = 6 bytes. Skipped whitespace only lowers the
  // real size, which len reports.
  std::vector<std::uint8_t> out(text.size() / 4 * 3 + 3);
  std::size_t len = 0;
  // Spaces, tabs and line ends are skipped, so a line wrapped in the middle or ending in a newline
  // still decodes.
  if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), " \t\r\n", &len, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0)
    return std::nullopt;
  out.resize(len);
  return out;
}

// Splits on '\n' and drops one trailing '\r' per line. A final newline adds no empty line, but
// blank lines in the middle are kept, so each index matches the line's position in the file.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    auto nl = text.find('\n');
    auto line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// The text of a minisign file: given directly or Base64-encoded.
std::optional<std::string> file_text(std::string_view text) {
  // Text that already holds the header anywhere is taken as it is; otherwise the whole input must
  // decode from Base64 to text that holds it.
  if (text.find(kUntrusted) != std::string_view::npos) return std::string(text);
  auto decoded = base64_decode(text);
  if (!decoded) return std::nullopt;
  std::string s(decoded->begin(), decoded->end());
  if (s.find(kUntrusted) == std::string::npos) return std::nullopt;
  return s;
}

bool init_sodium() { return sodium_init() >= 0; }

}  // namespace

// Accepts a key file (header line, then key line) or a bare Base64 key line. The decoded key is 42
// bytes: a 2-byte algorithm tag, an 8-byte key id at offset 2 and a 32-byte Ed25519 key at offset
// 10.
tv::Expected<PublicKey, std::string> parse_public_key(std::string_view text) {
  if (!init_sodium()) return tv::unexpected(std::string("libsodium could not be initialised"));
  std::string key_line(text);
  // When no header is found, the input itself is decoded as the key line.
  if (auto file = file_text(text)) {
    auto lines = lines_of(*file);
    if (lines.size() < 2 || !lines[0].starts_with(kUntrusted))
      return tv::unexpected(std::string("public key file has no key line"));
    key_line = std::string(lines[1]);
  }
  auto raw = base64_decode(key_line);
  if (!raw || raw->size() != 42 || (*raw)[0] != 'E' || (*raw)[1] != 'd')
    return tv::unexpected(std::string("not a minisign Ed25519 public key"));
  PublicKey key;
  std::memcpy(key.key_id.data(), raw->data() + 2, 8);
  std::memcpy(key.key.data(), raw->data() + 10, 32);
  return key;
}

tv::Expected<std::string, std::string> verify(const PublicKey& key, std::span<const std::uint8_t> data,
                                              std::string_view signature) {
  if (!init_sodium()) return tv::unexpected(std::string("libsodium could not be initialised"));
  auto file = file_text(signature);
  if (!file) return tv::unexpected(std::string("signature is not a minisign signature file"));
  auto lines = lines_of(*file);
  // Index 0 is the untrusted comment, 1 the signature, 2 the trusted comment and 3 the global
  // signature.
  if (lines.size() < 4 || !lines[2].starts_with(kTrusted))
    return tv::unexpected(std::string("signature file is incomplete"));
  auto sig = base64_decode(lines[1]);
  auto global = base64_decode(lines[3]);
  // 74 bytes = 2-byte tag + 8-byte key id + 64-byte Ed25519 signature; the global signature is a
  // bare 64-byte one.
  if (!sig || sig->size() != 74 || !global || global->size() != crypto_sign_BYTES)
    return tv::unexpected(std::string("signature file is malformed"));

  // 'ED' means the signature covers the BLAKE2b hash of the data, 'Ed' that it covers the data
  // itself.
  const bool prehashed = (*sig)[0] == 'E' && (*sig)[1] == 'D';
  const bool legacy = (*sig)[0] == 'E' && (*sig)[1] == 'd';
  if (!prehashed && !legacy) return tv::unexpected(std::string("unknown signature algorithm"));
  if (std::memcmp(sig->data() + 2, key.key_id.data(), 8) != 0)
    return tv::unexpected(std::string("signature was made with another key"));
  const std::uint8_t* ed_sig = sig->data() + 10;

  int bad;
  if (prehashed) {
    // A 64-byte unkeyed hash of the whole data, the value the prehashed form signs.
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    bad = crypto_sign_verify_detached(ed_sig, hash.data(), hash.size(), key.key.data());
  } else {
    bad = crypto_sign_verify_detached(ed_sig, data.data(), data.size(), key.key.data());
  }
  if (bad != 0) return tv::unexpected(std::string("signature does not match the data"));

  // The global signature binds the trusted comment to the signature.
  auto comment = lines[2].substr(kTrusted.size());
  // The global signature covers the 64 signature bytes followed by the comment without its prefix,
  // so an edited comment, or a comment taken from another signature, fails here.
  std::vector<std::uint8_t> signed_comment(ed_sig, ed_sig + crypto_sign_BYTES);
  signed_comment.insert(signed_comment.end(), comment.begin(), comment.end());
  if (crypto_sign_verify_detached(global->data(), signed_comment.data(), signed_comment.size(), key.key.data()) != 0)
    return tv::unexpected(std::string("trusted comment signature does not match"));
  return std::string(comment);
}

}  // namespace updater
