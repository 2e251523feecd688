// The GTK application behind wv::App and wv::Host. Everything here runs on the main
// thread unless a member says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <typeindex>
#include <vector>

#include "glib_ptr.hpp"
#include "wv/app.hpp"
#include "wv/command.hpp"
#include "wv/component.hpp"
#include "wv/context.hpp"
#include "wv/host.hpp"

namespace wv::detail {

inline constexpr std::string_view kScheme = "telvane";
inline constexpr const char* kMessageHandler = "telvane";

class AppImpl;

struct WindowEntry {
  std::string label;
  GtkWindow* window = nullptr;    // owned by GTK (the application's window list)
  GtkWidget* menubar = nullptr;   // above `view`, inside `window`
  WebKitWebView* view = nullptr;  // below `menubar`, inside `window`
  GPtr<WebKitWebView> view_ref;   // keeps `view` alive until the entry is forgotten
  GPtr<WebKitUserContentManager> manager;
  std::set<std::string, std::less<>> listening;  // events this view's page listens to
  AppImpl* app = nullptr;
};

class HostImpl final : public Host, public std::enable_shared_from_this<HostImpl> {
 public:
  explicit HostImpl(std::map<std::type_index, std::shared_ptr<void>> states);

  void emit(std::string_view event, const Value& payload) override;
  tv::Expected<void, std::string> create_window(const WindowConfig& config) override;
  bool has_window(std::string_view label) override;
  bool focus_window(std::string_view label) override;
  void close_window(std::string_view label) override;

  // Main thread: attach/detach the running application.
  void attach(AppImpl* app);
  void detach();
  AppImpl* app() const { return app_; }  // main thread only
  void label_added(const std::string& label);
  void label_removed(const std::string& label);

 protected:
  std::shared_ptr<void> state_of(std::type_index type) const override;

 private:
  const std::map<std::type_index, std::shared_ptr<void>> states_;  // immutable after build
  AppImpl* app_ = nullptr;                                         // main thread only
  std::atomic<bool> running_{false};
  std::mutex labels_mutex_;
  std::set<std::string, std::less<>> labels_;
};

class AppImpl final : public App {
 public:
  AppImpl(Context context, SetupHook hook, CommandHandler handler,
          std::map<std::type_index, std::shared_ptr<void>> states);
  ~AppImpl() override;
  AppImpl(const AppImpl&) = delete;
  AppImpl& operator=(const AppImpl&) = delete;

  tv::Expected<void, std::string> init();

  // App
  tv::Expected<int, std::string> run() override;
  std::shared_ptr<Host> host() override { return host_; }
  const Context& context() const override { return context_; }
  tv::Expected<void, std::string> register_component(std::unique_ptr<Component> c) override;
  void exit(int code) override;
  void restart() override;

  // Windows (windows.cpp)
  // True for addresses of the program's own pages (wv/pages.hpp).
  bool is_own_page(const char* uri) const;
  // Gives the window the context's icon when it is realized.
  void show_icon(GtkWindow* window);
  tv::Expected<void, std::string> open_window(const WindowConfig& config);
  std::shared_ptr<WindowEntry> find_window(std::string_view label) const;
  std::shared_ptr<WindowEntry> entry_of(GtkWindow* window) const;
  void forget_window(WindowEntry* entry);
  void destroy_windows();
  void center_window(GtkWindow* window);
  // Sizes the window so that its page area is `width` x `height`, never below the minimum.
  void set_page_size(const WindowEntry& entry, int width, int height);
  const std::map<std::string, std::shared_ptr<WindowEntry>, std::less<>>& windows() const { return windows_; }

  // Page calls and script calls into pages (page_calls.cpp)
  void on_page_call(const std::shared_ptr<WindowEntry>& entry, JSCValue* message, WebKitScriptMessageReply* reply);
  void send_event(const std::string& event, const std::string& payload_json);
  JSCContext* js() const;

  // Menu (menu.cpp)
  void install_menu();
  void show_about(GtkWindow* parent);

  const EmbeddedFiles& files() const { return context_.files; }
  GtkApplication* gtk() const { return gtk_.get(); }

 private:
  void on_activate();
  void teardown();
  void builtin_call(const std::shared_ptr<WindowEntry>& entry, const std::string& name, nlohmann::json args,
                    Responder respond);
  void window_builtin(const std::shared_ptr<WindowEntry>& entry, const std::string& command, const nlohmann::json& args,
                      Responder& respond);

  Context context_;
  SetupHook hook_;
  CommandHandler handler_;
  std::shared_ptr<HostImpl> host_;
  std::vector<std::unique_ptr<Component>> components_;

  GPtr<GtkApplication> gtk_;
  GPtr<WebKitWebContext> web_context_;
  GPtr<WebKitNetworkSession> session_;
  GPtr<WebKitSettings> settings_;
  GPtr<GdkTexture> icon_;  // the context's icon, none when it has none
  std::map<std::string, std::shared_ptr<WindowEntry>, std::less<>> windows_;

  bool ran_ = false;
  bool activated_ = false;
  std::optional<std::string> setup_error_;
  int exit_code_ = 0;
  bool restart_ = false;
  std::string exe_path_;           // recorded at start: the file may be replaced by an update
  std::vector<std::string> argv_;  // the original arguments, for a restart
};

}  // namespace wv::detail
