// Centring needs the window system: GTK 4 has no call to place a window. On X11 the
// window is moved to the middle of its monitor; elsewhere the window system places it.
#include <gdk/x11/gdkx.h>

#include "app_impl.hpp"

namespace wv::detail {

namespace {

void center_now(GtkWindow* window) {
  GdkSurface* surface = gtk_native_get_surface(GTK_NATIVE(window));
  if (surface == nullptr || !GDK_IS_X11_SURFACE(surface)) return;
  GdkDisplay* display = gdk_surface_get_display(surface);
  GdkMonitor* monitor = gdk_display_get_monitor_at_surface(display, surface);
  if (monitor == nullptr) return;
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);
  const int width = gdk_surface_get_width(surface);
  const int height = gdk_surface_get_height(surface);
  const int scale = gdk_surface_get_scale_factor(surface);
  const int x = (area.x + (area.width - width) / 2) * scale;
  const int y = (area.y + (area.height - height) / 2) * scale;
  XMoveWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_surface_get_xid(surface), std::max(x, 0), std::max(y, 0));
}

void on_map_center(GtkWidget* widget, gpointer);

void on_map_center(GtkWidget* widget, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(&on_map_center), nullptr);
  center_now(GTK_WINDOW(widget));
}

}  // namespace

void AppImpl::center_window(GtkWindow* window) {
  if (gtk_widget_get_mapped(GTK_WIDGET(window))) {
    center_now(window);
    return;
  }
  // Not on screen yet: centre once it is mapped and its size is known.
  g_signal_connect_after(window, "map", G_CALLBACK(on_map_center), nullptr);
}

}  // namespace wv::detail
