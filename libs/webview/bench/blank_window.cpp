// The floor of the start-up benchmark (scripts/startup-bench.sh): a bare GTK 4 window holding one
// WebKitGTK 6.0 view of the main window's page size, showing an empty page whose script makes one
// call the way the program's page does, a script message answered with a reply. It prints
// "call: NAME" on standard error for that call, as the traced program does for each of its page's
// calls, and runs until it is ended. The view gets the program's web settings (an ephemeral
// session, no developer tools), so the two differ by their page and what the program does.
#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int kPageWidth = 1280;
constexpr int kPageHeight = 820;

constexpr char kPage[] =
    "<!doctype html><html lang=\"en\"><head><meta charset=\"UTF-8\"><title>Blank</title></head><body>"
    "<script type=\"module\">"
    "window.webkit.messageHandlers.telvane.postMessage({cmd: \"first\", args: {}});"
    "</script></body></html>";

template <typename T>
struct Unref {
  void operator()(T* p) const { g_object_unref(p); }
};
template <typename T>
using Owned = std::unique_ptr<T, Unref<T>>;

struct Blank {
  Owned<WebKitWebContext> context{webkit_web_context_new()};
  Owned<WebKitNetworkSession> session{webkit_network_session_new_ephemeral()};
  Owned<WebKitSettings> settings{webkit_settings_new()};
};

gboolean on_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  Owned<JSCValue> cmd{jsc_value_object_get_property(message, "cmd")};
  char* name = jsc_value_to_string(cmd.get());
  std::fprintf(stderr, "call: %s\n", name);
  std::fflush(stderr);
  g_free(name);
  Owned<JSCValue> answer{jsc_value_new_null(jsc_value_get_context(message))};
  webkit_script_message_reply_return_value(reply, answer.get());
  return TRUE;
}

void on_activate(GtkApplication* gtk, gpointer data) {
  auto& blank = *static_cast<Blank*>(data);
  webkit_settings_set_enable_developer_extras(blank.settings.get(), FALSE);
  GtkWindow* window = GTK_WINDOW(gtk_application_window_new(gtk));
  gtk_window_set_title(window, "Blank");

  Owned<WebKitUserContentManager> manager{webkit_user_content_manager_new()};
  webkit_user_content_manager_register_script_message_handler_with_reply(manager.get(), "telvane", nullptr);
  g_signal_connect(manager.get(), "script-message-with-reply-received::telvane", G_CALLBACK(on_message), nullptr);
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", blank.context.get(), "network-session",
                                            blank.session.get(), "user-content-manager", manager.get(), "settings",
                                            blank.settings.get(), nullptr));
  gtk_widget_set_size_request(GTK_WIDGET(view), kPageWidth, kPageHeight);
  gtk_window_set_child(window, GTK_WIDGET(view));
  webkit_web_view_load_html(view, kPage, nullptr);
  gtk_window_present(window);
}

}  // namespace

int main() {
  if (gtk_init_check() == FALSE) {
    std::fprintf(stderr, "blank_window: cannot open a display\n");
    return 1;
  }
  Blank blank;
  Owned<GtkApplication> gtk{gtk_application_new("com.quorrelight.telvane.blank", G_APPLICATION_NON_UNIQUE)};
  g_signal_connect(gtk.get(), "activate", G_CALLBACK(on_activate), &blank);
  return g_application_run(G_APPLICATION(gtk.get()), 0, nullptr);
}
