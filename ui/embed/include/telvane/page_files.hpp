// The page's files, every file of its build, embedded brotli-compressed at build time.
#pragma once

#include <wv/embedded_files.hpp>

namespace telvane {

// Keyed by path below the build's folder: "/index.html", its scripts and style sheet under
// "/assets/", each with its content type.
wv::EmbeddedFiles page_files();

}  // namespace telvane
