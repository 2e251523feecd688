// The page's three files, embedded brotli-compressed at build time.
#pragma once

#include <wv/embedded_files.hpp>

namespace telvane {

// "/index.html", "/assets/index.js", "/assets/index.css".
wv::EmbeddedFiles page_files();

}  // namespace telvane
