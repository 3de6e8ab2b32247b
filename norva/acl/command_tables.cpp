// The shell's command names and default sets, written once. Both the
// permission catalogue and the command groups' dispatchers read these tables.

#include "norva/acl/command_tables.hpp"

#include <algorithm>

namespace norva {
namespace {

// Names must be in strictly increasing byte order, as the static_assert below demands.
// find_command reads only the name; the flag beside it is kept as written.
constexpr CommandEntry app_commands[] = {
    {"app_hide", true}, {"app_show", true}, {"bundle_type", true}, {"default_window_icon", true},
    {"fetch_data_store_identifiers", true}, {"identifier", true}, {"name", true},
    {"norva_version", true}, {"register_listener", false}, {"remove_data_store", true},
    {"remove_listener", false}, {"set_app_theme", true}, {"set_dock_visibility", true},
    {"supports_multiple_windows", true}, {"version", true},
};
// A default set in its stored order, neither sorted nor checked by any assert. Each entry is
// "allow-" and an app command with '_' as '-', such as norva_version giving allow-norva-version;
// eight of the fifteen commands appear.
constexpr std::string_view app_defaults[] = {
    "allow-version", "allow-name", "allow-norva-version", "allow-identifier", "allow-bundle-type",
    "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows",
};

constexpr CommandEntry event_commands[] = {
    {"emit", true}, {"emit_to", true}, {"listen", true}, {"unlisten", true},
};
constexpr std::string_view event_defaults[] = {
    "allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to",
};

constexpr CommandEntry image_commands[] = {
    {"from_bytes", true}, {"from_path", true}, {"new", true}, {"rgba", true}, {"size", true},
};
constexpr std::string_view image_defaults[] = {
    "allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size",
};

// Byte order puts '_' (0x5F) before lower-case letters. So "set_as_window_menu" precedes
// "set_as_windows_menu_for_nsapp": after "set_as_window", the bytes '_' and 's' decide.
constexpr CommandEntry menu_commands[] = {
    {"append", true}, {"create_default", true}, {"get", true}, {"insert", true},
    {"is_checked", true}, {"is_enabled", true}, {"items", true}, {"new", true}, {"popup", true},
    {"prepend", true}, {"remove", true}, {"remove_at", true}, {"set_accelerator", true},
    {"set_as_app_menu", true}, {"set_as_help_menu_for_nsapp", true}, {"set_as_window_menu", true},
    {"set_as_windows_menu_for_nsapp", true}, {"set_checked", true}, {"set_enabled", true},
    {"set_icon", true}, {"set_text", true}, {"text", true},
};
// Names all twenty-two menu commands, in an order of its own.
constexpr std::string_view menu_defaults[] = {
    "allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at",
    "allow-items", "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu",
    "allow-set-as-window-menu", "allow-text", "allow-set-text", "allow-is-enabled",
    "allow-set-enabled", "allow-set-accelerator", "allow-set-as-windows-menu-for-nsapp",
    "allow-set-as-help-menu-for-nsapp", "allow-is-checked", "allow-set-checked", "allow-set-icon",
};

constexpr CommandEntry path_commands[] = {
    {"basename", true}, {"dirname", true}, {"extname", true}, {"is_absolute", true}, {"join", true},
    {"normalize", true}, {"resolve", true}, {"resolve_directory", true},
};
constexpr std::string_view path_defaults[] = {
    "allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname",
    "allow-extname", "allow-basename", "allow-is-absolute",
};

constexpr CommandEntry resources_commands[] = {
    {"close", true},
};
constexpr std::string_view resources_defaults[] = {
    "allow-close",
};

// A shorter name sorts before one it starts: "set_icon", then "set_icon_as_template", then
// "set_icon_with_as_template", where 'a' < 'w'.
constexpr CommandEntry tray_commands[] = {
    {"get_by_id", false}, {"new", false}, {"remove_by_id", false}, {"set_icon", false},
    {"set_icon_as_template", false}, {"set_icon_with_as_template", false}, {"set_menu", false},
    {"set_show_menu_on_left_click", false}, {"set_temp_dir_path", false}, {"set_title", false},
    {"set_tooltip", false}, {"set_visible", false},
};
// Twelve entries, one for each tray command.
constexpr std::string_view tray_defaults[] = {
    "allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu",
    "allow-set-tooltip", "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path",
    "allow-set-icon-as-template", "allow-set-icon-with-as-template",
    "allow-set-show-menu-on-left-click",
};

constexpr CommandEntry webview_commands[] = {
    {"clear_all_browsing_data", true}, {"create_webview", true}, {"create_webview_window", true},
    {"get_all_webviews", true}, {"internal_toggle_devtools", false}, {"print", true},
    {"reparent", true}, {"set_webview_auto_resize", true}, {"set_webview_background_color", true},
    {"set_webview_focus", true}, {"set_webview_position", true}, {"set_webview_size", true},
    {"set_webview_zoom", true}, {"webview_close", true}, {"webview_hide", true},
    {"webview_position", true}, {"webview_show", true}, {"webview_size", true},
};
// Four of the eighteen webview commands.
constexpr std::string_view webview_defaults[] = {
    "allow-get-all-webviews", "allow-webview-position", "allow-webview-size",
    "allow-internal-toggle-devtools",
};

// "set_size" < "set_size_constraints" < "set_skip_taskbar": the prefix comes first, then 'i' <
// 'k'; "is_minimizable" precedes "is_minimized" since 'a' < 'e'.
constexpr CommandEntry window_commands[] = {
    {"activity_name", false}, {"available_monitors", true}, {"center", true}, {"close", true},
    {"create", true}, {"current_monitor", true}, {"cursor_position", true}, {"destroy", true},
    {"get_all_windows", true}, {"hide", true}, {"inner_position", true}, {"inner_size", true},
    {"internal_toggle_maximize", true}, {"is_always_on_top", true}, {"is_closable", true},
    {"is_decorated", true}, {"is_enabled", true}, {"is_focused", true}, {"is_fullscreen", true},
    {"is_maximizable", true}, {"is_maximized", true}, {"is_minimizable", true},
    {"is_minimized", true}, {"is_resizable", true}, {"is_visible", true}, {"maximize", true},
    {"minimize", true}, {"monitor_from_point", true}, {"outer_position", true},
    {"outer_size", true}, {"primary_monitor", true}, {"request_user_attention", true},
    {"scale_factor", true}, {"scene_identifier", false}, {"set_always_on_bottom", true},
    {"set_always_on_top", true}, {"set_background_color", true}, {"set_badge_count", true},
    {"set_badge_label", true}, {"set_closable", true}, {"set_content_protected", true},
    {"set_cursor_grab", true}, {"set_cursor_icon", true}, {"set_cursor_position", true},
    {"set_cursor_visible", true}, {"set_decorations", true}, {"set_effects", true},
    {"set_enabled", true}, {"set_focus", true}, {"set_focusable", true}, {"set_fullscreen", true},
    {"set_icon", true}, {"set_ignore_cursor_events", true}, {"set_max_size", true},
    {"set_maximizable", true}, {"set_min_size", true}, {"set_minimizable", true},
    {"set_overlay_icon", false}, {"set_position", true}, {"set_progress_bar", true},
    {"set_resizable", true}, {"set_shadow", true}, {"set_simple_fullscreen", true},
    {"set_size", true}, {"set_size_constraints", true}, {"set_skip_taskbar", true},
    {"set_theme", true}, {"set_title", true}, {"set_title_bar_style", true},
    {"set_visible_on_all_workspaces", true}, {"show", true}, {"start_dragging", true},
    {"start_resize_dragging", true}, {"theme", true}, {"title", true}, {"toggle_maximize", true},
    {"unmaximize", true}, {"unminimize", true},
};
// Twenty-eight of the window commands, in no byte order; the list is handed out as stored.
constexpr std::string_view window_defaults[] = {
    "allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
    "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized",
    "allow-is-maximized", "allow-is-focused", "allow-is-decorated", "allow-is-resizable",
    "allow-is-maximizable", "allow-is-minimizable", "allow-is-closable", "allow-is-visible",
    "allow-is-enabled", "allow-title", "allow-current-monitor", "allow-primary-monitor",
    "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position", "allow-theme",
    "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
    "allow-internal-toggle-maximize",
};

// Lookups binary-search the names, so a table out of byte order is a bug.
constexpr bool in_byte_order(std::span<const CommandEntry> commands) {
  // Strict less-than, so a repeated name fails as well as a swapped pair; an empty or one-entry
  // table passes. It is constexpr so the static_assert can run it at compile time.
  for (std::size_t i = 1; i < commands.size(); ++i) {
    if (!(commands[i - 1].name < commands[i].name)) return false;
  }
  return true;
}

// One row per group: the group name, a flag kept as written, the commands and the defaults. Rows
// must stay sorted by group name.
constexpr CommandTable tables[] = {
    {"app", true, app_commands, app_defaults},
    {"event", true, event_commands, event_defaults},
    {"image", true, image_commands, image_defaults},
    {"menu", true, menu_commands, menu_defaults},
    {"path", true, path_commands, path_defaults},
    {"resources", true, resources_commands, resources_defaults},
    {"tray", false, tray_commands, tray_defaults},
    {"webview", true, webview_commands, webview_defaults},
    {"window", true, window_commands, window_defaults},
};

// The build fails if any table is out of order, so a new command goes in at its byte position, not
// at the end.
static_assert(std::ranges::all_of(tables, [](const CommandTable& t) { return in_byte_order(t.commands); }));
// "app" < "event" < … < "window", so a new group also goes in at its place.
static_assert(std::ranges::is_sorted(tables, {}, &CommandTable::group));

// One "core:<group>:default" name for each of the nine groups, in an order of its own rather than
// that of the tables.
constexpr std::string_view core_defaults[] = {
    "core:path:default", "core:event:default", "core:window:default",
    "core:webview:default", "core:app:default", "core:image:default",
    "core:resources:default", "core:menu:default", "core:tray:default",
};

}  // namespace

// A view of the static array, valid for the whole run of the program.
std::span<const CommandTable> command_tables() { return tables; }

// A linear search for the exact, case-sensitive group name; "App" or an unknown group gives null.
const CommandTable* find_command_table(std::string_view group) {
  auto it = std::ranges::find(tables, group, &CommandTable::group);
  return it == std::ranges::end(tables) ? nullptr : &*it;
}

const CommandEntry* find_command(const CommandTable& table, std::string_view name) {
  // lower_bound gives the first entry not less than the name, relying on the byte order; the
  // equality test then rejects a near miss. For example, "set_icon_as" in the tray table lands on
  // "set_icon_as_template" and returns null.
  auto it = std::ranges::lower_bound(table.commands, name, {}, &CommandEntry::name);
  return it != table.commands.end() && it->name == name ? &*it : nullptr;
}

// The nine core names as stored, a view valid for the whole run.
std::span<const std::string_view> core_default_set() { return core_defaults; }

}  // namespace norva
