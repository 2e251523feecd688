// The libFuzzer entry points of a binary that serves several targets: TV_FUZZ_TARGET names the
// target it feeds; without it the binary's own name ("fuzz_<target>") does, so that one build
// serves every target through links. Include once, after defining
// `void run(std::string_view target, bacnet::ByteSpan data)` in an unnamed namespace.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bacnet/error.hpp"

#ifdef TV_FUZZ_TARGET
static std::string_view g_target = TV_FUZZ_TARGET;
#else
static std::string_view g_target;
#endif

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  if (g_target.empty() && *argc > 0) {
    std::string_view self = (*argv)[0];
    self = self.substr(self.find_last_of('/') + 1);
    if (self.starts_with("fuzz_")) self.remove_prefix(5);
    g_target = self;
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  run(g_target, bacnet::ByteSpan(data, size));
  return 0;
}
