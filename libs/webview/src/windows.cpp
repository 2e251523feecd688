#include "wv/pages.hpp"

#include "app_impl.hpp"

namespace wv::detail {

bool AppImpl::is_own_page(const char* uri) const { return uri != nullptr && wv::is_own_page(uri, context_.dev_url); }

namespace {

// Only the program's own pages may be shown; every other navigation (links, scripts,
// files dropped on the window, new windows) is refused.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      auto* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (static_cast<WindowEntry*>(data)->app->is_own_page(uri)) {
        webkit_policy_decision_use(decision);
      } else {
        webkit_policy_decision_ignore(decision);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
      break;
  }
  return FALSE;
}

// Without a development server the page would stay blank: the window and standard error say why.
gboolean on_load_failed(WebKitWebView* view, WebKitLoadEvent, const char* uri, GError* error, gpointer data) {
  const auto& dev_url = static_cast<WindowEntry*>(data)->app->context().dev_url;
  if (dev_url.empty() || uri == nullptr || !std::string_view(uri).starts_with(dev_url)) return FALSE;
  // A load that another load replaced has not failed.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
      g_error_matches(error, WEBKIT_POLICY_ERROR, WEBKIT_POLICY_ERROR_FRAME_LOAD_INTERRUPTED_BY_POLICY_CHANGE)) {
    return FALSE;
  }
  const std::string line = "No development server answers at " + dev_url + ": start it with npm run dev in ui/.";
  g_printerr("%s (%s)\n", line.c_str(), error != nullptr ? error->message : "no page");
  const std::string html =
      "<!doctype html><meta charset=\"utf-8\"><title>Telvane</title>"
      "<body style=\"font: 15px sans-serif; margin: 24px\">" +
      line + "</body>";
  // Under the failed address, so that it stays one of the program's pages.
  webkit_web_view_load_alternate_html(view, html.c_str(), uri, nullptr);
  return TRUE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  // A new page starts with no listeners of its own.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<WindowEntry*>(data)->listening.clear();
}

gboolean on_page_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  auto shared = entry->app->find_window(entry->label);
  if (!shared || shared.get() != entry) return FALSE;
  entry->app->on_page_call(shared, message, reply);
  return TRUE;
}

void on_window_destroy(GtkWidget*, gpointer data) {
  auto* entry = static_cast<WindowEntry*>(data);
  entry->app->forget_window(entry);
}

}  // namespace

tv::Expected<void, std::string> AppImpl::open_window(const WindowConfig& config) {
  if (config.label.empty()) return tv::unexpected(std::string("A window needs a label"));
  if (windows_.contains(config.label)) {
    return tv::unexpected("A window labelled " + config.label + " already exists");
  }
  if (config.width <= 0 || config.height <= 0) return tv::unexpected(std::string("Invalid window size"));
  auto address = page_address(context_.files, context_.dev_url, config.url);
  if (!address) return tv::unexpected(address.error());

  auto entry = std::make_shared<WindowEntry>();
  entry->label = config.label;
  entry->app = this;

  auto* window = GTK_WINDOW(gtk_application_window_new(gtk_.get()));
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_resizable(window, config.resizable ? TRUE : FALSE);
  show_icon(window);

  auto manager = adopt(webkit_user_content_manager_new());
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), kMessageHandler, nullptr);
  g_signal_connect(manager.get(), "script-message-with-reply-received::telvane", G_CALLBACK(on_page_message),
                   entry.get());
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context_.get(), "network-session",
                                            session_.get(), "user-content-manager", manager.get(), "settings",
                                            settings_.get(), nullptr));
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), entry.get());
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), entry.get());
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), entry.get());

  // The configured sizes are the page's, so the menu bar is ours to measure and lay out
  // above the view (the window's own would take its height out of the page).
  GtkWidget* menubar = gtk_popover_menu_bar_new_from_model(gtk_application_get_menubar(gtk_.get()));
  GtkWidget* column = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_append(GTK_BOX(column), menubar);
  gtk_box_append(GTK_BOX(column), GTK_WIDGET(view));
  gtk_widget_set_vexpand(GTK_WIDGET(view), TRUE);
  gtk_widget_set_size_request(GTK_WIDGET(view), config.min_width.value_or(-1), config.min_height.value_or(-1));
  gtk_window_set_child(window, column);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroy), entry.get());

  entry->window = window;
  entry->menubar = menubar;
  entry->view = view;
  entry->view_ref = retain(view);
  entry->manager = retain(manager.get());
  windows_.emplace(config.label, entry);
  host_->label_added(config.label);

  set_page_size(*entry, config.width, config.height);
  webkit_web_view_load_uri(view, address->c_str());
  gtk_window_present(window);
  if (config.center) center_window(window);
  return {};
}

void AppImpl::show_icon(GtkWindow* window) {
  if (!icon_) return;
  // GTK sets a surface's icons from the icon theme as it realizes the window; ours come after.
  const auto realized = +[](GtkWidget* widget, gpointer texture) {
    GList icons{texture, nullptr, nullptr};
    gdk_toplevel_set_icon_list(GDK_TOPLEVEL(gtk_native_get_surface(GTK_NATIVE(widget))), &icons);
  };
  g_signal_connect_data(
      window, "realize", G_CALLBACK(realized), g_object_ref(icon_.get()),
      +[](gpointer texture, GClosure*) { g_object_unref(texture); }, G_CONNECT_AFTER);
}

std::shared_ptr<WindowEntry> AppImpl::find_window(std::string_view label) const {
  const auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second;
}

std::shared_ptr<WindowEntry> AppImpl::entry_of(GtkWindow* window) const {
  for (const auto& [label, entry] : windows_) {
    if (entry->window == window) return entry;
  }
  return nullptr;
}

void AppImpl::forget_window(WindowEntry* entry) {
  const auto it = windows_.find(entry->label);
  if (it == windows_.end() || it->second.get() != entry) return;
  // The view may outlive its window for a moment (pending script calls hold it): cut
  // every signal that points at the entry before the entry goes.
  auto* manager = entry->manager.get();
  g_signal_handlers_disconnect_by_data(manager, entry);
  webkit_user_content_manager_unregister_script_message_handler(manager, kMessageHandler, nullptr);
  g_signal_handlers_disconnect_by_data(entry->view, entry);
  g_signal_handlers_disconnect_by_data(entry->window, entry);
  host_->label_removed(entry->label);
  windows_.erase(it);
}

void AppImpl::destroy_windows() {
  while (!windows_.empty()) {
    auto entry = windows_.begin()->second;
    auto* window = entry->window;
    forget_window(entry.get());
    gtk_window_destroy(window);
  }
}

void AppImpl::set_page_size(const WindowEntry& entry, int width, int height) {
  int min_width = -1;
  int min_height = -1;
  gtk_widget_get_size_request(GTK_WIDGET(entry.view), &min_width, &min_height);
  width = std::max(width, min_width);
  height = std::max(height, min_height);
  // The box gives the menu bar its natural height and the view the rest.
  int menubar_height = 0;
  gtk_widget_measure(entry.menubar, GTK_ORIENTATION_VERTICAL, width, nullptr, &menubar_height, nullptr, nullptr);
  gtk_window_set_default_size(entry.window, width, height + menubar_height);
}

void AppImpl::window_builtin(const std::shared_ptr<WindowEntry>& entry, const std::string& command,
                             const nlohmann::json& args, Responder& respond) {
  if (command == "center") {
    center_window(entry->window);
  } else if (command == "close") {
    gtk_window_close(entry->window);
  } else if (command == "set_size") {
    const auto& w = args.contains("width") ? args["width"] : nlohmann::json();
    const auto& h = args.contains("height") ? args["height"] : nlohmann::json();
    if (!w.is_number() || !h.is_number() || w.get<double>() < 1 || h.get<double>() < 1 || w.get<double>() > 100000 ||
        h.get<double>() > 100000) {
      respond(tv::unexpected(std::string("invalid args for command set_size: expected width and height")));
      return;
    }
    set_page_size(*entry, static_cast<int>(w.get<double>() + 0.5), static_cast<int>(h.get<double>() + 0.5));
  } else {
    respond(tv::unexpected("Command plugin:window|" + command + " not found"));
    return;
  }
  respond(nlohmann::json());
}

}  // namespace wv::detail
