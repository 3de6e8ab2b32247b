#pragma once
// One window's settings, with the shell's defaults, and the page it shows.

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "norva/url/url.hpp"

namespace norva {

// Which page a window shows; resolved into an absolute URL only when the web
// view is made.
struct PageAddress {
  enum class Kind : std::uint8_t { External = 0, App = 1, CustomProtocol = 2 };
  Kind kind = Kind::App;
  std::string value;  // the absolute URL text, or the relative app path

  static PageAddress app(std::string path) { return {Kind::App, std::move(path)}; }
  static PageAddress external(std::string url) { return {Kind::External, std::move(url)}; }
  static PageAddress custom_protocol(std::string url) { return {Kind::CustomProtocol, std::move(url)}; }
  bool operator==(const PageAddress&) const = default;
};

struct Margin {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  bool operator==(const Margin&) const = default;
};
// A flag, or a margin in physical pixels.
using PreventOverflow = std::variant<bool, Margin>;

enum class Theme : std::uint8_t { Light = 0, Dark = 1 };
enum class TitleBarStyle : std::uint8_t { Visible = 0, Transparent = 1, Overlay = 2 };
enum class BackgroundThrottling : std::uint8_t { Disabled = 0, Suspend = 1, Throttle = 2 };
enum class ScrollBarStyle : std::uint8_t { Default = 0, FluentOverlay = 1 };

struct Color {
  std::uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Color&) const = default;
};

struct Position {
  double x = 0.0;
  double y = 0.0;
  bool operator==(const Position&) const = default;
};

struct WindowEffects {
  enum class State : std::uint8_t { FollowsWindowActiveState = 0, Active = 1, Inactive = 2 };
  std::vector<std::string> effects;
  std::optional<State> state;
  std::optional<double> radius;
  std::optional<Color> color;
  bool operator==(const WindowEffects&) const = default;
};

// Field order and defaults are the shell's; sizes and positions are logical
// pixels.
struct WindowSettings {
  std::string label = "main";                                  // 1
  bool create = true;                                          // 2
  PageAddress url = PageAddress::app("index.html");            // 3
  std::optional<std::string> user_agent;                       // 4
  bool drag_drop_enabled = true;                               // 5
  bool center = false;                                         // 6
  std::optional<double> x;                                     // 7
  std::optional<double> y;                                     // 8
  double width = 800.0;                                        // 9
  double height = 600.0;                                       // 10
  std::optional<double> min_width;                             // 11
  std::optional<double> min_height;                            // 12
  std::optional<double> max_width;                             // 13
  std::optional<double> max_height;                            // 14
  std::optional<PreventOverflow> prevent_overflow;             // 15
  bool resizable = true;                                       // 16
  bool maximizable = true;                                     // 17
  bool minimizable = true;                                     // 18
  bool closable = true;                                        // 19
  std::string title = "Norva App";                             // 20
  bool fullscreen = false;                                     // 21
  bool focus = true;                                           // 22
  bool focusable = true;                                       // 23
  bool transparent = false;                                    // 24
  bool maximized = false;                                      // 25
  bool visible = true;                                         // 26
  bool decorations = true;                                     // 27
  bool always_on_bottom = false;                               // 28
  bool always_on_top = false;                                  // 29
  bool visible_on_all_workspaces = false;                      // 30
  bool content_protected = false;                              // 31
  bool skip_taskbar = false;                                   // 32
  std::optional<std::string> window_classname;                 // 33
  std::optional<Theme> theme;                                  // 34
  TitleBarStyle title_bar_style = TitleBarStyle::Visible;      // 35
  std::optional<Position> traffic_light_position;              // 36
  bool hidden_title = false;                                   // 37
  bool accept_first_mouse = false;                             // 38
  std::optional<std::string> tabbing_identifier;               // 39
  std::optional<std::string> additional_browser_args;          // 40
  bool shadow = true;                                          // 41
  std::optional<WindowEffects> window_effects;                 // 42
  bool incognito = false;                                      // 43
  std::optional<std::string> parent;                           // 44
  std::optional<std::string> proxy_url;                        // 45 (validated as a URL)
  bool zoom_hotkeys_enabled = false;                           // 46
  bool browser_extensions_enabled = false;                     // 47
  bool use_https_scheme = false;                               // 48
  std::optional<bool> devtools;                                // 49
  std::optional<Color> background_color;                       // 50
  std::optional<BackgroundThrottling> background_throttling;   // 51
  bool javascript_disabled = false;                            // 52
  bool allow_link_preview = true;                              // 53
  bool disable_input_accessory_view = false;                   // 54
  std::optional<std::string> data_directory;                   // 55
  std::optional<std::array<std::uint8_t, 16>> data_store_identifier;  // 56
  ScrollBarStyle scroll_bar_style = ScrollBarStyle::Default;   // 57
  std::optional<std::string> activity_name;                    // 58
  std::optional<std::string> created_by_activity_name;         // 59
  std::optional<std::string> requested_by_scene_identifier;    // 60
  bool general_autofill_enabled = true;                        // 61

  bool operator==(const WindowSettings&) const = default;
};

// The serialised form: a JSON object with camel-case keys (and the accepted
// hyphenated aliases); a missing key takes its default, an unknown or repeated
// key is an error. The error text is the JSON reader's or names the key.
//
// Aliases: every key of two or more words also in hyphenated lower case
// ("min-width"), except windowClassname; disableInputAccessoryView also as
// "disable_input_accessory_view". A key and its alias count as one key.
// Values:
//   flags: true/false; sizes and positions: numbers; texts: strings;
//   optional fields: null or absent for none;
//   url: a string; an absolute URL with the "norva" scheme is a
//     custom-protocol URL, another absolute URL external, anything else an
//     app path;
//   preventOverflow: a boolean, or {"width": u32, "height": u32};
//   theme: any string, "dark" in any case being dark, the rest light;
//   titleBarStyle: any string, "transparent" / "overlay" in any case naming
//     those, the rest visible;
//   trafficLightPosition: {"x": number, "y": number};
//   windowEffects: {"effects": [string...], "state": "followsWindowActiveState"
//     | "active" | "inactive", "radius": number, "color": colour}, only
//     "effects" required;
//   backgroundColor (and colours): "#rrggbb", "#rrggbbaa", [r, g, b] or
//     [r, g, b, a] with 0..255 each; alpha defaults to 255;
//   backgroundThrottling: "disabled" | "suspend" | "throttle";
//   scrollBarStyle: "default" | "fluentOverlay";
//   dataStoreIdentifier: an array of 16 integers 0..255;
//   proxyUrl: a string that must parse as a URL.
std::expected<WindowSettings, std::string> window_settings_from_json(std::string_view text);

// "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."
// when a label holds anything but ASCII letters, digits and those four marks.
// The empty label holds nothing else and passes.
std::expected<void, std::string> validate_window_label(std::string_view label);

// Resolves a page address against the application's base address
// ("index.html" loads the base itself; other app paths are parsed by
// the URL standard's parser against the base). A resolved "data" URL is
// refused with "data URLs are not supported without the `webview-data-url`
// feature.".
std::expected<Url, std::string> resolve_page_address(const PageAddress& address, const Url& base);

}  // namespace norva
