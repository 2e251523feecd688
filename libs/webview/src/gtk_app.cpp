#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "app_impl.hpp"
#include "main_thread.hpp"
#include "tv/unique_fd.hpp"

namespace wv::detail {

void register_scheme(AppImpl& app, WebKitWebContext* context);  // scheme.cpp

namespace {

std::string read_link(const char* path) {
  std::string out(4096, '\0');
  const auto n = readlink(path, out.data(), out.size());
  if (n <= 0) return {};
  out.resize(static_cast<std::size_t>(n));
  return out;
}

std::vector<std::string> read_cmdline() {
  std::string all;
  const tv::UniqueFd fd(open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  char buffer[4096];
  for (ssize_t n; (n = read(fd.get(), buffer, sizeof buffer)) > 0;) all.append(buffer, static_cast<std::size_t>(n));
  std::vector<std::string> args;
  std::size_t start = 0;
  while (start < all.size()) {
    auto end = all.find('\0', start);
    if (end == std::string::npos) end = all.size();
    args.push_back(all.substr(start, end - start));
    start = end + 1;
  }
  return args;
}

// Names the displays GDK was pointed at, for the one line a start without a display ends with.
std::string no_display_text() {
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  const bool has_wayland = wayland != nullptr && *wayland != '\0';
  const bool has_x11 = x11 != nullptr && *x11 != '\0';
  if (!has_wayland && !has_x11) return "cannot open a display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  std::string tried;
  if (has_wayland) tried = "Wayland display " + std::string(wayland);
  if (has_wayland && has_x11) tried += " or ";
  if (has_x11) tried += "X display " + std::string(x11);
  return "cannot open " + tried;
}

// The context's icon as a texture; none for an empty icon.
tv::Expected<GPtr<GdkTexture>, std::string> make_icon(const WindowIcon& icon) {
  if (icon.rgba.empty()) return GPtr<GdkTexture>();
  const auto width = static_cast<std::size_t>(std::max(icon.width, 0));
  const auto height = static_cast<std::size_t>(std::max(icon.height, 0));
  if (width == 0 || height == 0 || icon.rgba.size() != width * height * 4) {
    return tv::unexpected("Invalid window icon: " + std::to_string(icon.rgba.size()) + " bytes for " +
                          std::to_string(icon.width) + " x " + std::to_string(icon.height) + " RGBA pixels");
  }
  // The pixels are static data: the texture reads them in place.
  const auto bytes = adopt(g_bytes_new_static(icon.rgba.data(), icon.rgba.size()));
  return adopt(gdk_memory_texture_new(icon.width, icon.height, GDK_MEMORY_R8G8B8A8, bytes.get(), width * 4));
}

}  // namespace

AppImpl::AppImpl(Context context, SetupHook hook, CommandHandler handler,
                 std::map<std::type_index, std::shared_ptr<void>> states)
    : context_(std::move(context)),
      hook_(std::move(hook)),
      handler_(std::move(handler)),
      host_(std::make_shared<HostImpl>(std::move(states))),
      exe_path_(read_link("/proc/self/exe")),
      argv_(read_cmdline()) {}

AppImpl::~AppImpl() { teardown(); }

tv::Expected<void, std::string> AppImpl::init() {
  if (g_application_id_is_valid(context_.identifier.c_str()) == FALSE) {
    return tv::unexpected("Invalid application identifier: " + context_.identifier);
  }
  // GTK would open the display only when the application starts, and WebKit then crashes on
  // the missing one: without a display the program ends here, before anything is shown.
  if (gtk_init_check() == FALSE) return tv::unexpected(no_display_text());
  if (auto icon = make_icon(context_.icon); icon) {
    icon_ = std::move(*icon);
  } else {
    return tv::unexpected(icon.error());
  }
  // Non-unique: several instances (and tests) may run side by side.
  gtk_ = adopt(gtk_application_new(context_.identifier.c_str(), G_APPLICATION_NON_UNIQUE));
  g_signal_connect(gtk_.get(), "startup",
                   G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<AppImpl*>(self)->install_menu(); }),
                   this);
  g_signal_connect(gtk_.get(), "activate",
                   G_CALLBACK(+[](GApplication*, gpointer self) { static_cast<AppImpl*>(self)->on_activate(); }), this);

  web_context_ = adopt(webkit_web_context_new());
  register_scheme(*this, web_context_.get());
  // Nothing of a run is kept: no cookies, caches or storage on disk.
  session_ = adopt(webkit_network_session_new_ephemeral());
  settings_ = adopt(webkit_settings_new());
  webkit_settings_set_enable_developer_extras(settings_.get(), FALSE);
  return {};
}

namespace {
constexpr std::string_view kRunError = "error while running the application: ";
}  // namespace

tv::Expected<int, std::string> AppImpl::run() {
  if (ran_) return tv::unexpected(std::string(kRunError) + "the application has already run");
  ran_ = true;
  host_->attach(this);
  const int status = g_application_run(G_APPLICATION(gtk_.get()), 0, nullptr);
  teardown();
  if (setup_error_) {
    return tv::unexpected("Failed to setup app: error encountered during setup hook: " + *setup_error_);
  }
  if (restart_) {
    if (exe_path_.empty() || argv_.empty()) {
      return tv::unexpected(std::string(kRunError) + "cannot restart: the program's path is unknown");
    }
    // Descriptors of this run must not leak into the next one.
    syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
    std::vector<char*> argv;
    for (auto& a : argv_) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(exe_path_.c_str(), argv.data());
    return tv::unexpected(std::string(kRunError) + "cannot restart " + exe_path_ + ": " + std::strerror(errno));
  }
  return status != 0 && exit_code_ == 0 ? status : exit_code_;
}

JSCContext* AppImpl::js() const {
  // One context for turning answers into script values, kept for the whole process:
  // destroying a JavaScriptCore VM at exit buys nothing.
  static JSCContext* const context = jsc_context_new();
  return context;
}

void AppImpl::on_activate() {
  if (activated_) return;
  activated_ = true;
  // The hook runs first so that its components serve the first calls of the pages.
  if (hook_) {
    auto result = hook_(*this);
    if (!result) {
      setup_error_ = result.error();
      g_application_quit(G_APPLICATION(gtk_.get()));
      return;
    }
  }
  for (const auto& config : context_.windows) {
    auto opened = open_window(config);
    if (!opened) {
      g_printerr("create window %s: %s\n", config.label.c_str(), opened.error().c_str());
    }
  }
}

void AppImpl::teardown() {
  host_->detach();
  destroy_windows();
  components_.clear();
}

tv::Expected<void, std::string> AppImpl::register_component(std::unique_ptr<Component> c) {
  if (!c) return tv::unexpected(std::string("No component given"));
  const std::string name(c->name());
  if (name.empty() || name.find('|') != std::string::npos) {
    return tv::unexpected("Invalid component name: " + name);
  }
  if (name == "event" || name == "window" || name == "fs") {
    return tv::unexpected("Component " + name + " is built in");
  }
  for (const auto& existing : components_) {
    if (existing->name() == name) return tv::unexpected("Component " + name + " is already registered");
  }
  components_.push_back(std::move(c));
  return {};
}

void AppImpl::exit(int code) {
  if (!on_main_thread()) {
    std::weak_ptr<HostImpl> weak = host_;
    post_to_main([weak, code] {
      if (auto host = weak.lock(); host && host->app() != nullptr) host->app()->exit(code);
    });
    return;
  }
  exit_code_ = code;
  g_application_quit(G_APPLICATION(gtk_.get()));
}

void AppImpl::restart() {
  if (!on_main_thread()) {
    std::weak_ptr<HostImpl> weak = host_;
    post_to_main([weak] {
      if (auto host = weak.lock(); host && host->app() != nullptr) host->app()->restart();
    });
    return;
  }
  restart_ = true;
  g_application_quit(G_APPLICATION(gtk_.get()));
}

}  // namespace wv::detail
