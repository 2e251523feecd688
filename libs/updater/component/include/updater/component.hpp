// The framework's "updater" component: plugin:updater|check, download, install and
// download_and_install, served from a worker thread of its own.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <tv/expected.hpp>
#include <wv/component.hpp>
#include <wv/context.hpp>

namespace updater {

struct ComponentSettings {
  std::vector<std::string> endpoints;  // URL templates
  std::string pubkey;                  // Base64 text of the minisign public-key file
  std::string current_version;
  // The installed bundle: the folder of the running executable (bundle_dir).
  std::filesystem::path installed_dir;
  std::filesystem::path swap_helper;  // telvane-update-swap, run through pkexec
  std::filesystem::path pkexec = "/usr/bin/pkexec";
  std::string ca_file;  // extra CA bundle; only tests set it
};

// Settings from the application context. The installed bundle is taken now, from
// /proc/self/exe, before any update can replace it; the swap helper is expected in it,
// beside the executable.
tv::Expected<ComponentSettings, std::string> settings_from(const wv::Context& context);

class Component final : public wv::Component {
 public:
  explicit Component(ComponentSettings settings);
  ~Component() override;  // abandons a running transfer and joins the worker
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  std::string_view name() const override { return "updater"; }
  void handle(wv::BuiltinCall call) override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace updater
