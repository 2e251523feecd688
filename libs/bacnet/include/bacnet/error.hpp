// Common vocabulary of the codec: byte buffers and the error every encoder and decoder returns.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include <tv/expected.hpp>

namespace bacnet {

using Bytes = std::vector<std::uint8_t>;
using ByteSpan = std::span<const std::uint8_t>;

// A failure of an encoder (value that cannot be represented) or of a decoder (truncated,
// oversized or inconsistent input). The message is a short English text.
struct Error {
  std::string message;
};
using DecodeError = Error;
using EncodeError = Error;

template <class T>
using Result = tv::Expected<T, Error>;

// `return fail("...");` from any function returning Result<T>.
inline auto fail(std::string message) { return tv::unexpected(Error{std::move(message)}); }

// Text used by every encoder that refuses a number outside its BACnet range.
inline constexpr const char* kOutOfRange = "Value out of valid range";

// Constructed data deeper than this is refused by every decoder.
inline constexpr int kMaxNesting = 16;

}  // namespace bacnet
