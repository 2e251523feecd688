// minisign signature verification (Ed25519; legacy "Ed" and prehashed "ED" signatures).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <tv/expected.hpp>

namespace updater {

struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

// Accepts the Base64 text of a public-key file (as configured), the file's text itself,
// or its bare key line.
tv::Expected<PublicKey, std::string> parse_public_key(std::string_view text);

// Checks `data` against a signature given as the Base64 text of a .minisig file, or as
// the file's text. Succeeds only when the key ids match, the signature over the data
// holds and the global signature over the trusted comment holds. Gives that comment, the
// one text besides the data that the signature vouches for.
tv::Expected<std::string, std::string> verify(const PublicKey& key, std::span<const std::uint8_t> data,
                                              std::string_view signature);

}  // namespace updater
