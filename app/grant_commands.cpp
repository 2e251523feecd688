// The built-in commands the pages of the windows main and device-panel may call: the framework's
// default sets of its core components, three window actions, the updater's and the process
// component's default sets, and the download stand-in the CSV exports use.
#include <array>
#include <string_view>

#include "config.hpp"

namespace telvane {

namespace {

constexpr auto kGranted = std::to_array<std::string_view>({
    // application: queries and listeners
    "app|bundle_type",
    "app|identifier",
    "app|name",
    "app|version",
    "app|framework_version",
    "app|supports_multiple_windows",
    "app|register_listener",
    "app|remove_listener",
    // events
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    // images
    "image|new",
    "image|from_bytes",
    "image|from_path",
    "image|rgba",
    "image|size",
    // menus
    "menu|new",
    "menu|create_default",
    "menu|append",
    "menu|insert",
    "menu|prepend",
    "menu|remove",
    "menu|remove_at",
    "menu|items",
    "menu|get",
    "menu|text",
    "menu|set_text",
    "menu|is_checked",
    "menu|set_checked",
    "menu|is_enabled",
    "menu|set_enabled",
    "menu|set_icon",
    "menu|set_accelerator",
    "menu|popup",
    "menu|set_as_app_menu",
    "menu|set_as_window_menu",
    "menu|set_as_help_menu_for_nsapp",
    "menu|set_as_windows_menu_for_nsapp",
    // paths
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    "path|join",
    "path|normalize",
    "path|resolve",
    "path|resolve_directory",
    // resources
    "resources|close",
    // tray icon
    "tray|new",
    "tray|remove_by_id",
    "tray|get_by_id",
    "tray|set_icon",
    "tray|set_icon_as_template",
    "tray|set_icon_with_as_template",
    "tray|set_menu",
    "tray|set_title",
    "tray|set_tooltip",
    "tray|set_visible",
    "tray|set_show_menu_on_left_click",
    "tray|set_temp_dir_path",
    // web view
    "webview|get_all_webviews",
    "webview|webview_position",
    "webview|webview_size",
    "webview|internal_toggle_devtools",
    // window queries
    "window|inner_position",
    "window|outer_position",
    "window|inner_size",
    "window|outer_size",
    "window|current_monitor",
    "window|primary_monitor",
    "window|available_monitors",
    "window|monitor_from_point",
    "window|cursor_position",
    "window|scale_factor",
    "window|theme",
    "window|title",
    "window|get_all_windows",
    "window|is_maximized",
    "window|is_minimized",
    "window|is_fullscreen",
    "window|is_focused",
    "window|is_decorated",
    "window|is_resizable",
    "window|is_visible",
    "window|is_enabled",
    "window|is_closable",
    "window|is_maximizable",
    "window|is_minimizable",
    "window|is_always_on_top",
    "window|activity_name",
    "window|scene_identifier",
    "window|internal_toggle_maximize",
    // window actions
    "window|center",
    "window|close",
    "window|set_size",
    // self-updater
    "updater|check",
    "updater|download",
    "updater|install",
    "updater|download_and_install",
    // process
    "process|exit",
    "process|restart",
});

}  // namespace

std::span<const std::string_view> granted_commands() { return kGranted; }

}  // namespace telvane
