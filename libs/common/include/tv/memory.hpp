// Giving freed memory back to the system, so that a process with many threads returns near its
// start size after a large answer (a discovery of thousands of devices) instead of keeping it.
//
//   tv::memory::fix_allocator_thresholds();      // first thing in main()
//   ...deliver an answer of `size` octets, free it...
//   tv::memory::after_answer(size);              // large: the free pages go back
//
// glibc keeps what a thread allocates in that thread's arena, so every pool thread holds the
// high-water mark of the answers it built. Both calls act on glibc only; with another C library
// they do nothing.
#pragma once

#include <cstddef>
#include <cstdlib>  // defines __GLIBC__ where it applies

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tv::memory {

// An answer this large (its JSON text, in octets) leaves enough behind to be given back.
inline constexpr std::size_t kLargeAnswer = 256 * 1024;

// glibc raises its mmap threshold to the largest block freed so far (up to 32 MiB) and then
// keeps twice that at the top of every arena, where malloc_trim does not reach. Fixed at its
// default, a block that large goes back to the system when freed, and so does an arena's top
// beyond it.
inline void fix_allocator_thresholds() {
#if defined(__GLIBC__)
  constexpr int kThreshold = 128 * 1024;
  (void)mallopt(M_MMAP_THRESHOLD, kThreshold);
  (void)mallopt(M_TRIM_THRESHOLD, kThreshold);
#endif
}

// Once an answer of `size` octets has been delivered and freed: when it was large, the free
// pages inside every arena go back to the system.
inline void after_answer(std::size_t size) {
#if defined(__GLIBC__)
  if (size >= kLargeAnswer) (void)malloc_trim(0);
#else
  (void)size;
#endif
}

}  // namespace tv::memory
