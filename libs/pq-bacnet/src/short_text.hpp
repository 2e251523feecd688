// Texts written straight into strings. The walks write several short texts per record (names,
// value texts), and a general assign or append of a few characters costs several times the
// characters themselves: a constant name is copied as one 16-octet block into the string's own
// buffer, and a built text is written where it is kept (built in a buffer and then copied, it is
// read back before its octets have all been stored, which stalls the copy).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace pq_bacnet::text {

// A string's own buffer holds this many characters and its terminator.
inline constexpr std::size_t kShortText = 15;

// `out` becomes the `size` characters at `p`. At least kShortText + 1 octets at `p` must be
// readable; those past `size` are copied and then cut off.
inline void assign_padded(std::string& out, const char* p, std::size_t size) {
  if (size > kShortText) {
    out.assign(p, size);
    return;
  }
  // Every string has room for kShortText characters, so nothing is allocated; the block ends on
  // the terminator's place, which the string then rewrites.
  out.resize_and_overwrite(kShortText, [&](char* to, std::size_t) {
    std::memcpy(to, p, kShortText + 1);
    return size;
  });
}

// Appends `size` characters that `write(at)` writes from `at`.
template <class Write>
void append_in_place(std::string& out, std::size_t size, Write write) {
  const std::size_t old = out.size();
  // The operation is handed the capacity it may fill, which can exceed the size asked for.
  out.resize_and_overwrite(old + size, [&](char* p, std::size_t) {
    write(p + old);
    return old + size;
  });
}

// A constant text kept in N octets (N > kShortText), so that it can be copied as one block.
template <std::size_t N>
struct PaddedText {
  static_assert(N > kShortText);
  std::array<char, N> octets{};
  std::uint8_t size = 0;

  template <std::size_t M>  // a literal, with its terminator
  consteval PaddedText(const char (&text)[M]) : size(static_cast<std::uint8_t>(M - 1)) {
    static_assert(M <= N, "text longer than its block");
    for (std::size_t i = 0; i + 1 < M; ++i) octets[i] = text[i];
  }
  constexpr std::string_view view() const { return {octets.data(), size}; }
  void assign_to(std::string& out) const { assign_padded(out, octets.data(), size); }
};

}  // namespace pq_bacnet::text
