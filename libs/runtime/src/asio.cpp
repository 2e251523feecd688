// Asio's compiled part: with ASIO_SEPARATE_COMPILATION (set for every user of tv::runtime) its
// non-template code is built once, here, instead of in every file that includes Asio.
#include <asio/impl/src.hpp>
