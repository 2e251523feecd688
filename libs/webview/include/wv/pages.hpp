// Where the program's pages come from: the embedded bundle under telvane://app/, or, in a
// development build, the development server the context names.
#pragma once

#include <string>
#include <string_view>

#include <tv/expected.hpp>

#include "wv/embedded_files.hpp"

namespace wv {

inline constexpr std::string_view kOwnOrigin = "telvane://app/";

// True for an address of the program's own pages: telvane://app/..., and, with a development
// server (`dev_url`, its root such as "http://localhost:1420/"), that server's pages, of exactly
// its origin.
bool is_own_page(std::string_view uri, std::string_view dev_url);

// The address a window loads for `url`, a page of the bundle ("index.html", "index.html#/sim"):
// "telvane://app/index.html#/sim", or with a development server "http://localhost:1420/#/sim".
// Fails for an outside address and for a file the bundle does not hold.
tv::Expected<std::string, std::string> page_address(const EmbeddedFiles& files, std::string_view dev_url,
                                                    std::string_view url);

}  // namespace wv
