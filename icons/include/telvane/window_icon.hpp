// The default window icon: icons/32x32.png, decoded when the program is built.
#pragma once

#include <wv/context.hpp>

namespace telvane {

// 32 x 32 pixels, RGBA, 4,096 bytes.
wv::WindowIcon window_icon();

}  // namespace telvane
