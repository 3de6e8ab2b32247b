/*
 * Turns a JSON text into WindowSettings, and resolves a window's page address against a base URL.
 * A key observer sees every key while the text is parsed, rejecting unknown root keys and
 * duplicates in every object, because the parsed object keeps only the last of repeated keys. Each
 * root member is then matched in kFields to a reader that fills one WindowSettings member through
 * the read overload for that member's type. Optional members take null as absence, and
 * object-valued types go through read_object's member table. The first failure ends the reading,
 * with a message that names the offending key.
 */
#include "norva/config/window_settings.hpp"

#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <set>

#include "norva/ipc/json_body.hpp"
#include <strings.h>

namespace norva {
namespace {

using Result = std::expected<void, std::string>;

std::unexpected<std::string> fail(std::string message) { return std::unexpected(std::move(message)); }

// Sizes are compared first, so strncasecmp only has to check a.size() bytes of each side.
bool iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// ---- readers, one per value type ----
// Declared first so the templates below find every one of them.

Result read(const Json& j, bool& out);
Result read(const Json& j, double& out);
Result read(const Json& j, std::string& out);
Result read(const Json& j, std::vector<std::string>& out);
Result read(const Json& j, PageAddress& out);
Result read(const Json& j, Margin& out);
Result read(const Json& j, PreventOverflow& out);
Result read(const Json& j, Color& out);
Result read(const Json& j, Position& out);
Result read(const Json& j, WindowEffects::State& out);
Result read(const Json& j, WindowEffects& out);
Result read(const Json& j, BackgroundThrottling& out);
Result read(const Json& j, ScrollBarStyle& out);
Result read(const Json& j, std::array<std::uint8_t, 16>& out);
Result read(const Json& j, Theme& out);
Result read(const Json& j, TitleBarStyle& out);

Result read(const Json& j, bool& out) {
  if (!j.is_bool()) return fail("expected a boolean");
  out = j.get_bool();
  return {};
}

Result read(const Json& j, double& out) {
  if (!j.is_number()) return fail("expected a number");
  // Integers and doubles both pass is_number and are converted to double.
  out = j.to_number<double>();
  return {};
}

Result read(const Json& j, std::string& out) {
  if (!j.is_string()) return fail("expected a string");
  out = std::string(*json_string(j));
  return {};
}

// Only a value for which is_uint64 holds and which fits Int passes; otherwise the message gives
// the range, such as "0 to 255" for uint8_t.
template <class Int>
Result read_unsigned(const Json& j, Int& out) {
  if (!j.is_uint64() || j.get_uint64() > std::numeric_limits<Int>::max()) {
    return fail("expected an integer from 0 to " + std::to_string(std::numeric_limits<Int>::max()));
  }
  out = static_cast<Int>(j.get_uint64());
  return {};
}

// Null is absence.
template <class T>
Result read(const Json& j, std::optional<T>& out) {
  // Null resets the optional. Any other value is read into a fresh T first, so a failing read
  // leaves out unchanged.
  if (j.is_null()) {
    out.reset();
    return {};
  }
  T value{};
  if (auto r = read(j, value); !r) return r;
  out = std::move(value);
  return {};
}

// Reads an object whose members are named in `members`; each member name maps
// to a reader. Unknown members are errors, and so are missing required ones.
struct Member {
  std::string_view name;
  // read_object fails when a member marked required is absent from the object.
  bool required;
  std::function<Result(const Json&)> read;
};

// Members are visited in the order sorted_members gives, and the first unknown or failing one ends
// the read with its key as a prefix. Required members are checked only after every present member
// has been read.
Result read_object(const Json& j, std::initializer_list<Member> members) {
  if (!j.is_object()) return fail("expected an object");
  for (const auto* member : sorted_members(j.get_object())) {
    const std::string key(member->key());
    auto m = std::find_if(members.begin(), members.end(), [&](const Member& m) { return m.name == key; });
    if (m == members.end()) return fail("unknown field `" + key + "`");
    if (auto r = m->read(member->value()); !r) return fail("`" + key + "`: " + r.error());
  }
  for (const auto& m : members) {
    if (m.required && !j.get_object().contains(m.name)) return fail("missing field `" + std::string(m.name) + "`");
  }
  return {};
}

// The match is exact and case-sensitive. A non-string or an unknown name fails with every accepted
// name listed, such as "expected one of `default`, `fluentOverlay`".
template <class E, std::size_t N>
Result read_name(const Json& j, E& out, const std::pair<std::string_view, E> (&names)[N]) {
  if (j.is_string()) {
    const std::string_view text = *json_string(j);
    for (const auto& [name, value] : names) {
      if (text == name) {
        out = value;
        return {};
      }
    }
  }
  std::string expected = "expected one of";
  for (std::size_t i = 0; i < N; ++i) expected += std::string(i ? ", `" : " `") + std::string(names[i].first) + "`";
  return fail(expected);
}

// An absolute URL with the "norva" scheme addresses the shell's own assets,
// another absolute URL is external, anything else is an app path.
Result read(const Json& j, PageAddress& out) {
  if (!j.is_string()) return fail("expected a string");
  std::string text(*json_string(j));
  // The text is stored as written; only its kind depends on whether it parses as an absolute URL.
  auto url = Url::parse(text);
  if (!url) out = PageAddress::app(std::move(text));
  else if (url->scheme() == "norva") out = PageAddress::custom_protocol(std::move(text));
  else out = PageAddress::external(std::move(text));
  return {};
}

Result read(const Json& j, Margin& out) {
  // Both width and height are required, and each must be an unsigned integer that fits its member.
  return read_object(j, {{"width", true, [&](const Json& v) { return read_unsigned(v, out.width); }},
                         {"height", true, [&](const Json& v) { return read_unsigned(v, out.height); }}});
}

Result read(const Json& j, PreventOverflow& out) {
  if (j.is_bool()) {
    out = j.get_bool();
    return {};
  }
  // Any type other than a boolean or an object fails here; an object is read as a Margin.
  if (!j.is_object()) return fail("expected a boolean or an object with `width` and `height`");
  Margin margin;
  if (auto r = read(j, margin); !r) return r;
  out = margin;
  return {};
}

// -1 marks a byte that is not a hex digit.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "#rrggbb", "#rrggbbaa", [r, g, b] or [r, g, b, a]; alpha defaults to 255.
Result read(const Json& j, Color& out) {
  std::uint8_t parts[4] = {0, 0, 0, 255};
  if (j.is_string()) {
    const std::string_view text = *json_string(j);
    // Only 7 or 9 characters with a leading '#' pass, so a shorthand such as "#fff" fails.
    const bool sized = text.size() == 7 || text.size() == 9;
    if (!sized || text[0] != '#') return fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
    // Each pair of digits fills parts[i / 2], so "#ff8000" gives 255, 128, 0 and leaves alpha at
    // 255.
    for (std::size_t i = 1; i < text.size(); i += 2) {
      const int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
      if (hi < 0 || lo < 0) return fail("expected a colour \"#rrggbb\" or \"#rrggbbaa\"");
      parts[i / 2] = static_cast<std::uint8_t>(hi * 16 + lo);
    }
  } else if (j.is_array() && (j.get_array().size() == 3 || j.get_array().size() == 4)) {
    for (std::size_t i = 0; i < j.get_array().size(); ++i) {
      // Components must be integers from 0 to 255; the error names the index, as in "colour
      // component 2: expected an integer from 0 to 255".
      if (auto r = read_unsigned(j.get_array()[i], parts[i]); !r) return fail("colour component " + std::to_string(i) + ": " + r.error());
    }
  } else {
    return fail("expected a colour text or an array of 3 or 4 components");
  }
  out = {parts[0], parts[1], parts[2], parts[3]};
  return {};
}

Result read(const Json& j, Position& out) {
  return read_object(j, {{"x", true, [&](const Json& v) { return read(v, out.x); }},
                         {"y", true, [&](const Json& v) { return read(v, out.y); }}});
}

Result read(const Json& j, WindowEffects::State& out) {
  using S = WindowEffects::State;
  static constexpr std::pair<std::string_view, S> kNames[] = {
      {"followsWindowActiveState", S::FollowsWindowActiveState}, {"active", S::Active}, {"inactive", S::Inactive}};
  return read_name(j, out, kNames);
}

// The vector is cleared first, so a failure partway through leaves only the items read so far.
Result read(const Json& j, std::vector<std::string>& out) {
  if (!j.is_array()) return fail("expected an array of strings");
  out.clear();
  for (const auto& item : j.get_array()) {
    if (!item.is_string()) return fail("expected an array of strings");
    out.emplace_back(*json_string(item));
  }
  return {};
}

Result read(const Json& j, WindowEffects& out) {
  // Only effects is required; state, radius and color may be absent.
  return read_object(j, {{"effects", true, [&](const Json& v) { return read(v, out.effects); }},
                         {"state", false, [&](const Json& v) { return read(v, out.state); }},
                         {"radius", false, [&](const Json& v) { return read(v, out.radius); }},
                         {"color", false, [&](const Json& v) { return read(v, out.color); }}});
}

Result read(const Json& j, BackgroundThrottling& out) {
  using B = BackgroundThrottling;
  static constexpr std::pair<std::string_view, B> kNames[] = {
      {"disabled", B::Disabled}, {"suspend", B::Suspend}, {"throttle", B::Throttle}};
  return read_name(j, out, kNames);
}

Result read(const Json& j, ScrollBarStyle& out) {
  static constexpr std::pair<std::string_view, ScrollBarStyle> kNames[] = {
      {"default", ScrollBarStyle::Default}, {"fluentOverlay", ScrollBarStyle::FluentOverlay}};
  return read_name(j, out, kNames);
}

Result read(const Json& j, std::array<std::uint8_t, 16>& out) {
  // All 16 entries must be integers from 0 to 255. Every failure gives the same message without
  // the index and leaves out partly filled.
  if (!j.is_array() || j.get_array().size() != 16) return fail("expected an array of 16 bytes");
  for (std::size_t i = 0; i < 16; ++i) {
    if (auto r = read_unsigned(j.get_array()[i], out[i]); !r) return fail("expected an array of 16 bytes");
  }
  return {};
}

// Any text: "dark" (in any case) is dark, the rest light.
Result read(const Json& j, Theme& out) {
  if (!j.is_string()) return fail("expected a string");
  out = iequals(*json_string(j), "dark") ? Theme::Dark : Theme::Light;
  return {};
}

// Any text: "transparent" and "overlay" (in any case) name those, the rest
// is the visible style.
Result read(const Json& j, TitleBarStyle& out) {
  if (!j.is_string()) return fail("expected a string");
  const std::string_view text = *json_string(j);
  out = iequals(text, "transparent") ? TitleBarStyle::Transparent
        : iequals(text, "overlay")   ? TitleBarStyle::Overlay
                                     : TitleBarStyle::Visible;
  return {};
}

// Null clears proxy_url. A string is kept as written only if Url::parse accepts it, and the
// parser's own message becomes the error; on failure proxy_url is left unchanged.
Result read_proxy_url(const Json& j, WindowSettings& s) {
  std::optional<std::string> text;
  if (auto r = read(j, text); !r) return r;
  if (text) {
    if (auto url = Url::parse(*text); !url) return fail(url.error());
  }
  s.proxy_url = std::move(text);
  return {};
}

// ---- the key table ----

using Reader = Result (*)(const Json&, WindowSettings&);

// Turns a member pointer into a plain function pointer, so each table row calls the read overload
// for that member's type.
template <auto M>
Result read_member(const Json& j, WindowSettings& s) {
  return read(j, s.*M);
}

struct Field {
  std::string_view name;
  Reader read;
  bool hyphenated_alias = true;  // only keys of two or more words have one
  // One more exact spelling accepted besides the name and its hyphenated form.
  std::string_view other_alias = {};
};

using W = WindowSettings;
// find_field scans the rows in table order, and the first row whose name, alias or hyphenated form
// equals the key wins.
constexpr Field kFields[] = {
    {"label", read_member<&W::label>},
    {"create", read_member<&W::create>},
    {"url", read_member<&W::url>},
    {"userAgent", read_member<&W::user_agent>},
    {"dragDropEnabled", read_member<&W::drag_drop_enabled>},
    {"center", read_member<&W::center>},
    {"x", read_member<&W::x>},
    {"y", read_member<&W::y>},
    {"width", read_member<&W::width>},
    {"height", read_member<&W::height>},
    {"minWidth", read_member<&W::min_width>},
    {"minHeight", read_member<&W::min_height>},
    {"maxWidth", read_member<&W::max_width>},
    {"maxHeight", read_member<&W::max_height>},
    {"preventOverflow", read_member<&W::prevent_overflow>},
    {"resizable", read_member<&W::resizable>},
    {"maximizable", read_member<&W::maximizable>},
    {"minimizable", read_member<&W::minimizable>},
    {"closable", read_member<&W::closable>},
    {"title", read_member<&W::title>},
    {"fullscreen", read_member<&W::fullscreen>},
    {"focus", read_member<&W::focus>},
    {"focusable", read_member<&W::focusable>},
    {"transparent", read_member<&W::transparent>},
    {"maximized", read_member<&W::maximized>},
    {"visible", read_member<&W::visible>},
    {"decorations", read_member<&W::decorations>},
    {"alwaysOnBottom", read_member<&W::always_on_bottom>},
    {"alwaysOnTop", read_member<&W::always_on_top>},
    {"visibleOnAllWorkspaces", read_member<&W::visible_on_all_workspaces>},
    {"contentProtected", read_member<&W::content_protected>},
    {"skipTaskbar", read_member<&W::skip_taskbar>},
    {"windowClassname", read_member<&W::window_classname>, false},
    {"theme", read_member<&W::theme>},
    {"titleBarStyle", read_member<&W::title_bar_style>},
    {"trafficLightPosition", read_member<&W::traffic_light_position>},
    {"hiddenTitle", read_member<&W::hidden_title>},
    {"acceptFirstMouse", read_member<&W::accept_first_mouse>},
    {"tabbingIdentifier", read_member<&W::tabbing_identifier>},
    {"additionalBrowserArgs", read_member<&W::additional_browser_args>},
    {"shadow", read_member<&W::shadow>},
    {"windowEffects", read_member<&W::window_effects>},
    {"incognito", read_member<&W::incognito>},
    {"parent", read_member<&W::parent>},
    {"proxyUrl", read_proxy_url},
    {"zoomHotkeysEnabled", read_member<&W::zoom_hotkeys_enabled>},
    {"browserExtensionsEnabled", read_member<&W::browser_extensions_enabled>},
    {"useHttpsScheme", read_member<&W::use_https_scheme>},
    {"devtools", read_member<&W::devtools>},
    {"backgroundColor", read_member<&W::background_color>},
    {"backgroundThrottling", read_member<&W::background_throttling>},
    {"javascriptDisabled", read_member<&W::javascript_disabled>},
    {"allowLinkPreview", read_member<&W::allow_link_preview>},
    {"disableInputAccessoryView", read_member<&W::disable_input_accessory_view>, true,
     "disable_input_accessory_view"},
    {"dataDirectory", read_member<&W::data_directory>},
    {"dataStoreIdentifier", read_member<&W::data_store_identifier>},
    {"scrollBarStyle", read_member<&W::scroll_bar_style>},
    {"activityName", read_member<&W::activity_name>},
    {"createdByActivityName", read_member<&W::created_by_activity_name>},
    {"requestedBySceneIdentifier", read_member<&W::requested_by_scene_identifier>},
    {"generalAutofillEnabled", read_member<&W::general_autofill_enabled>},
};

// "minWidth" written as "min-width"; a one-word name has no hyphenated form.
bool is_hyphenated_form(std::string_view camel, std::string_view key) {
  // Walks the camel name and the key together: each capital must appear in the key as '-' followed
  // by its lower-case letter, and every other character as itself. "minWidth" matches "min-width"
  // but not "minwidth", "min-Width" or "min-width-x". A name without capitals never matches,
  // because words stays false.
  std::size_t k = 0;
  bool words = false;
  for (char c : camel) {
    if (std::isupper(static_cast<unsigned char>(c))) {
      if (k >= key.size() || key[k++] != '-') return false;
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      words = true;
    }
    if (k >= key.size() || key[k++] != c) return false;
  }
  return words && k == key.size();
}

const Field* find_field(std::string_view key) {
  for (const auto& f : kFields) {
    if (key == f.name || (!f.other_alias.empty() && key == f.other_alias) ||
        (f.hyphenated_alias && is_hyphenated_form(f.name, key))) {
      return &f;
    }
  }
  return nullptr;
}

}  // namespace

// Reads in two passes: a checking parse with the key observer, then a fill from the kFields table.
std::expected<WindowSettings, std::string> window_settings_from_json(std::string_view text) {
  // The reader keeps only the last of repeated keys, so names are checked as
  // they are read, in every object: a key and its alias count as one key.
  // Inside a root that is not an object, the root's type is the error.
  struct KeyCheck final : JsonKeyObserver {
    // One key set per object being parsed, innermost last; object_begin and object_end keep the
    // stack in step with nesting.
    std::vector<std::set<std::string>> open_objects;
    // Only the first error is kept, and keys after it are ignored.
    std::string error;
    void object_begin() override { open_objects.emplace_back(); }
    void object_end() override { open_objects.pop_back(); }
    void key(std::size_t depth, std::string_view key) override {
      if (!error.empty()) return;
      std::string name(key);
      // Keys at depth 1, the root object's own keys, are mapped to their row's name first, so
      // "minWidth" and "min-width" in one object land on the same set entry and the second one is
      // a duplicate. Keys in nested objects are compared as written.
      if (depth == 1) {
        const Field* field = find_field(name);
        if (!field) {
          error = "unknown field `" + name + "`";
          return;
        }
        name = field->name;
      }
      if (!open_objects.back().insert(name).second) error = "duplicate field `" + name + "`";
    }
  } keys;

  // empty_is_object is false, so an empty text is not read as an empty object here.
  auto parsed = parse_json_body(text, {.keys = &keys, .empty_is_object = false});
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  const Json& root = *parsed;
  // The root's type is checked before the observer's error, so a non-object root reports its type
  // even when a key error was recorded inside it.
  if (!root.is_object()) return std::unexpected("window settings must be a JSON object");
  if (!keys.error.empty()) return std::unexpected(keys.error);

  WindowSettings settings;
  for (const auto* member : sorted_members(root.get_object())) {
    const std::string key(member->key());
    const Json& value = member->value();
    const Field* field = find_field(key);
    if (!field) return std::unexpected("unknown field `" + key + "`");
    // The key appears as written, as in "invalid value for `min-width`: expected a number".
    if (auto r = field->read(value, settings); !r) {
      return std::unexpected("invalid value for `" + key + "`: " + r.error());
    }
  }
  return settings;
}

std::expected<void, std::string> validate_window_label(std::string_view label) {
  // Only ASCII letters, digits and "-", "/", ":" and "_" pass. The b < 0x80 test keeps isalnum
  // away from non-ASCII bytes, and an empty label passes.
  const bool valid = std::all_of(label.begin(), label.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b < 0x80 && std::isalnum(b)) || c == '-' || c == '/' || c == ':' || c == '_';
  });
  if (!valid) {
    return std::unexpected("Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
  return {};
}

std::expected<Url, std::string> resolve_page_address(const PageAddress& address, const Url& base) {
  Url resolved;
  // External and custom-protocol addresses are parsed on their own, without the base.
  if (address.kind != PageAddress::Kind::App) {
    auto url = Url::parse(address.value);
    if (!url) return std::unexpected("`" + address.value + "`: " + url.error());
    resolved = std::move(*url);
  } else if (address.value == "index.html") {
    resolved = base;
  } else {
    auto joined = Url::parse(address.value, &base);
    if (!joined) return std::unexpected("cannot join `" + address.value + "` to `" + base.href() + "`: " + joined.error());
    resolved = std::move(*joined);
  }
  // Every kind is checked, so a data URL fails whether it was written directly or produced by
  // joining.
  if (resolved.scheme() == "data") {
    return std::unexpected("data URLs are not supported without the `webview-data-url` feature.");
  }
  return resolved;
}

}  // namespace norva
