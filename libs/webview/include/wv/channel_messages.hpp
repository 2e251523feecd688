// The messages a download reports on its channel, in the form the page's bridge reads.
#pragma once

#include <cstdint>
#include <optional>

#include "wv/json.hpp"

namespace wv {

Value download_started(std::optional<std::uint64_t> content_length);
Value download_progress(std::uint64_t chunk_length);
Value download_finished();

}  // namespace wv
