// The default menu bar and the About panel.
#include "app_impl.hpp"

namespace wv::detail {

namespace {

// Gives nullptr when there is no active window or the window has no entry.
WebKitWebView* active_view(AppImpl& app) {
  auto* window = gtk_application_get_active_window(app.gtk());
  auto entry = window != nullptr ? app.entry_of(window) : nullptr;
  return entry ? entry->view : nullptr;
}

// With no active view the editing action does nothing.
void editing(AppImpl& app, const char* command) {
  if (auto* view = active_view(app)) webkit_web_view_execute_editing_command(view, command);
}

// Flips a window state with a matching query, set and unset trio; a null window (no active window)
// is ignored.
void toggle(GtkWindow* window, gboolean (*is_on)(GtkWindow*), void (*on)(GtkWindow*), void (*off)(GtkWindow*)) {
  if (window == nullptr) return;
  if (is_on(window)) {
    off(window);
  } else {
    on(window);
  }
}

// on_action checks these names before the window actions, so each must also be registered in
// install_menu to be reachable.
constexpr std::pair<std::string_view, const char*> kEditing[] = {
    {"undo", WEBKIT_EDITING_COMMAND_UNDO},   {"redo", WEBKIT_EDITING_COMMAND_REDO},
    {"cut", WEBKIT_EDITING_COMMAND_CUT},     {"copy", WEBKIT_EDITING_COMMAND_COPY},
    {"paste", WEBKIT_EDITING_COMMAND_PASTE}, {"select-all", WEBKIT_EDITING_COMMAND_SELECT_ALL},
};

}  // namespace

// The standard About panel, as gtk_show_about_dialog makes it (one per window, shown again when
// asked again), with the context's icon as its logo and on its own title bar.
void AppImpl::show_about(GtkWindow* parent) {
  // The parent keeps its panel under this key, so asking again presents the same panel instead of
  // making a new one.
  constexpr const char* kKey = "wv-about-panel";
  auto* about = parent != nullptr ? static_cast<GtkWindow*>(g_object_get_data(G_OBJECT(parent), kKey)) : nullptr;
  if (about == nullptr) {
    about = GTK_WINDOW(gtk_about_dialog_new());
    gtk_about_dialog_set_program_name(GTK_ABOUT_DIALOG(about), context_.product_name.c_str());
    gtk_about_dialog_set_version(GTK_ABOUT_DIALOG(about), context_.version.c_str());
    if (icon_) gtk_about_dialog_set_logo(GTK_ABOUT_DIALOG(about), GDK_PAINTABLE(icon_.get()));
    // Hiding instead of destroying on close keeps the panel for reuse.
    gtk_window_set_hide_on_close(about, TRUE);
    show_icon(about);
    if (parent != nullptr) {
      gtk_window_set_modal(about, TRUE);
      gtk_window_set_transient_for(about, parent);
      gtk_window_set_destroy_with_parent(about, TRUE);
      // The parent holds a reference, dropped by g_object_unref when the data goes away. Without a
      // parent nothing is stored, so each call makes a new panel.
      g_object_set_data_full(G_OBJECT(parent), kKey, g_object_ref(about), g_object_unref);
    }
  }
  gtk_window_present(about);
}

namespace {

// One handler serves every app action and dispatches on the action name. The active window is read
// at activation time, so window actions apply to whichever window is active then. Unmatched names
// do nothing.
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
    app.show_about(window);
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

// Each section becomes an unlabelled section of a new submenu appended to the bar.
void add_submenu(GMenu* bar, const char* label, std::initializer_list<GPtr<GMenu>> sections) {
  auto menu = adopt(g_menu_new());
  for (const auto& s : sections) g_menu_append_section(menu.get(), nullptr, G_MENU_MODEL(s.get()));
  g_menu_append_submenu(bar, label, G_MENU_MODEL(menu.get()));
}

}  // namespace

void AppImpl::install_menu() {
  for (const char* name : {"about", "quit", "close-window", "minimize", "maximize", "fullscreen", "undo", "redo", "cut",
                           "copy", "paste", "select-all"}) {
    // Actions go into the application's action map, which is why the menu items name them
    // "app.NAME".
    auto action = adopt(g_simple_action_new(name, nullptr));
    // this is the user data, so the AppImpl must outlive the actions it registers.
    g_signal_connect(action.get(), "activate", G_CALLBACK(on_action), this);
    g_action_map_add_action(G_ACTION_MAP(gtk_.get()), G_ACTION(action.get()));
  }
  // The product name also titles the first submenu.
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
  add_submenu(bar.get(), "Help", {section({{about.c_str(), "app.about"}})});
  gtk_application_set_menubar(gtk_.get(), G_MENU_MODEL(bar.get()));

  // GTK wants a null-terminated list; only Quit gets a shortcut here.
  const char* quit_keys[] = {"<Control>q", nullptr};
  gtk_application_set_accels_for_action(gtk_.get(), "app.quit", quit_keys);
}

}  // namespace wv::detail
