// The messages a download reports on its channel, in the form the page's bridge reads.
#pragma once

#include <cstdint>
#include <optional>

#include <nlohmann/json.hpp>

namespace wv {

nlohmann::json download_started(std::optional<std::uint64_t> content_length);
nlohmann::json download_progress(std::uint64_t chunk_length);
nlohmann::json download_finished();

}  // namespace wv
