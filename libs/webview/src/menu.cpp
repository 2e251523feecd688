// The default menu bar and the About panel.
#include "app_impl.hpp"

namespace wv::detail {

namespace {

WebKitWebView* active_view(AppImpl& app) {
  auto* window = gtk_application_get_active_window(app.gtk());
  auto entry = window != nullptr ? app.entry_of(window) : nullptr;
  return entry ? entry->view : nullptr;
}

void editing(AppImpl& app, const char* command) {
  if (auto* view = active_view(app)) webkit_web_view_execute_editing_command(view, command);
}

void toggle(GtkWindow* window, gboolean (*is_on)(GtkWindow*), void (*on)(GtkWindow*), void (*off)(GtkWindow*)) {
  if (window == nullptr) return;
  if (is_on(window)) {
    off(window);
  } else {
    on(window);
  }
}

constexpr std::pair<std::string_view, const char*> kEditing[] = {
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

void on_action(GSimpleAction* action, GVariant*, gpointer data) {
  auto& app = *static_cast<AppImpl*>(data);
  const std::string_view name = g_action_get_name(G_ACTION(action));
  auto* window = gtk_application_get_active_window(app.gtk());
  for (const auto& [editing_name, command] : kEditing) {
    if (name == editing_name) {
      editing(app, command);
      return;
    }
  }
  if (name == "about") {
    gtk_show_about_dialog(window, "program-name", app.context().product_name.c_str(), "version",
                          app.context().version.c_str(), nullptr);
  } else if (name == "quit") {
    app.exit(0);
  } else if (name == "close-window") {
    if (window != nullptr) gtk_window_close(window);
  } else if (name == "minimize") {
    if (window != nullptr) gtk_window_minimize(window);
  } else if (name == "maximize") {
    toggle(window, gtk_window_is_maximized, gtk_window_maximize, gtk_window_unmaximize);
  } else if (name == "fullscreen") {
    toggle(window, gtk_window_is_fullscreen, gtk_window_fullscreen, gtk_window_unfullscreen);
  }
}

struct Item {
  const char* label;
  const char* action;
};

GPtr<GMenu> section(std::initializer_list<Item> items) {
  auto menu = adopt(g_menu_new());
  for (const auto& item : items) g_menu_append(menu.get(), item.label, item.action);
  return menu;
}

void add_submenu(GMenu* bar, const char* label, std::initializer_list<GPtr<GMenu>> sections) {
  auto menu = adopt(g_menu_new());
  for (const auto& s : sections) g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(s.get()));
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu.get()));
}

}  // namespace

void AppImpl::install_menu() {
  for (const char* name : {"about", "quit", "close-window", "minimize", "maximize", "fullscreen", "undo", "redo", "cut",
                           "copy", "paste", "select-all"}) {
    auto action = adopt(g_simple_action_new(name, nullptr));
    g_signal_connect(action.get(), "activate", G_CALLBACK(on_action), this);
    g_action_map_add_action(G_ACTION_MAP(gtk_.get()), G_ACTION(action.get()));
  }
  const std::string about = "About " + context_.product_name;
  const std::string quit = "Quit " + context_.product_name;

  auto bar = adopt(g_menu_new());
  add_submenu(bar.get(), context_.product_name.c_str(),
              {section({{about.c_str(), "app.about"}}), section({{quit.c_str(), "app.quit"}})});
  add_submenu(bar.get(), "File", {section({{"Close Window", "app.close-window"}})});
  add_submenu(bar.get(), "Edit",
              {section({{"Undo", "app.undo"}, {"Redo", "app.redo"}}),
               section({{"Cut", "app.cut"}, {"Copy", "app.copy"}, {"Paste", "app.paste"}}),
               section({{"Select All", "app.select-all"}})});
  add_submenu(bar.get(), "View", {section({{"Toggle Full Screen", "app.fullscreen"}})});
  add_submenu(bar.get(), "Window",
              {section({{"Minimize", "app.minimize"}, {"Maximize", "app.maximize"}}),
               section({{"Close Window", "app.close-window"}})});
  add_submenu(bar.get(), "Help", {section({})});
  gtk_application_set_menubar(gtk_.get(), G_MENU_MODEL(bar.get()));

  const char* quit_keys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(gtk_.get(), "app.quit", quit_keys);
}

}  // namespace wv::detail
