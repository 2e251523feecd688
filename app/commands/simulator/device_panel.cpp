/*
 * Builds the control panel's window settings; its fixed label is how other commands find, focus
 * and close that single window.
 */
#include "commands/simulator/device_panel.hpp"

#include <string>

namespace telvane::simulator {

wv::WindowConfig device_panel_window() {
  wv::WindowConfig w;
  w.label = std::string(kDevicePanelLabel);
  w.url = "index.html#/sim";
  w.title = "Device Control Panel";
  w.width = 460;
  w.height = 720;
  w.min_width = 380;
  w.min_height = 480;
  return w;
}

}  // namespace telvane::simulator
