// Small helpers shared by the service codecs (private to the library).
#pragma once

#include "bacnet/tags.hpp"

// Propagate the error of a Result-returning expression.
#define TV_BACNET_CAT2(a, b) a##b
#define TV_BACNET_CAT(a, b) TV_BACNET_CAT2(a, b)
#define BN_TRY(expr)                                                \
  do {                                                              \
    auto&& tv_bacnet_r = (expr);                                    \
    if (!tv_bacnet_r) return ::tv::unexpected(tv_bacnet_r.error()); \
  } while (false)
#define BN_ASSIGN(target, expr) BN_ASSIGN_IMPL(TV_BACNET_CAT(tv_bacnet_v, __LINE__), target, expr)
#define BN_ASSIGN_IMPL(tmp, target, expr)         \
  auto tmp = (expr);                              \
  if (!tmp) return ::tv::unexpected(tmp.error()); \
  target = std::move(*tmp)

namespace bacnet {

inline Result<void> expect_end(const TagReader& r) {
  if (!r.at_end()) return fail("Unexpected data after the service parameters");
  return {};
}

}  // namespace bacnet
