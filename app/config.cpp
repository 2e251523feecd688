/*
 * Builds the application context that is fixed at build time. It holds the product identity, one
 * 1280×820 main window that loads index.html, and the updater endpoint and public key from the
 * build settings. It also holds the window and command grant, the embedded page files and the
 * icon.
 */
#include "config.hpp"

#include <string>

#include <telvane/window_icon.hpp>
#include <updater/build_settings.hpp>

namespace telvane {

wv::Context build_context(wv::EmbeddedFiles files) {
  wv::Context c;
  c.product_name = "Telvane";
  c.version = "1.1.0";
  c.identifier = "com.quorrelight.telvane";

  wv::WindowConfig main_window;
  main_window.label = "main";
  main_window.url = "index.html";
  main_window.title = "Telvane";
  main_window.width = 1280;
  main_window.height = 820;
  main_window.min_width = 960;
  main_window.min_height = 640;
  main_window.center = false;
  c.windows.push_back(std::move(main_window));

  // The updater gets exactly one endpoint, taken from the build settings.
  c.updater.endpoints = {std::string(updater::build_settings::endpoint)};
  c.updater.pubkey = std::string(updater::build_settings::pubkey);

  c.grant.windows = {"main", "device-panel"};
  // Every "component|command" string from granted_commands is added to the grant's command list.
  for (auto command : granted_commands()) c.grant.commands.emplace_back(command);

  c.files = files;
  c.icon = window_icon();
#ifdef TELVANE_DEV_SERVER
  // A development build: the windows load the page from `npm run dev` in ui/.
  c.dev_url = "http://localhost:1420/";
#endif
  return c;
}

}  // namespace telvane
