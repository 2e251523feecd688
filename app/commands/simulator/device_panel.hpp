// The control-panel window of the simulated device.
#pragma once

#include <string_view>

#include <wv/context.hpp>

namespace telvane::simulator {

inline constexpr std::string_view kDevicePanelLabel = "device-panel";

// "index.html#/sim", titled "Device Control Panel", 460 x 720, at least 380 x 480.
wv::WindowConfig device_panel_window();

}  // namespace telvane::simulator
