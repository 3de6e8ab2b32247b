// Windows: made from the window settings around their web view, and
// forgotten once GTK destroys them.

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "norva/platform/gtk/gtk_platform.hpp"
#include "norva/platform/gtk/menu_gtk.hpp"

namespace norva::platform::gtk {
namespace {

void on_destroy(GtkWidget* widget, gpointer self) {
  static_cast<GtkPlatform*>(self)->window_destroyed(GTK_WINDOW(widget));
}

// A number as CSS reads it. GTK sets the locale from the environment at
// start, and formatting that follows it (std::to_string, printf) writes a
// decimal comma under many locales, which leaves the rule unparsable.
std::string css_number(double value) {
  char text[32];
  auto end = std::to_chars(text, text + sizeof text, value).ptr;
  return std::string(text, end);
}

void apply_background(GtkWidget* window, WebKitWebView* view, const Color& c) {
  GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
  webkit_web_view_set_background_color(view, &rgba);
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = "window { background-color: rgba(" + css_number(c.r) + "," + css_number(c.g) + "," +
                     css_number(c.b) + "," + css_number(c.a / 255.0) + "); }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The window manager's functions for the window, set once GTK has realized
// it (GTK writes its own for a window that cannot be closed).
struct Functions {
  bool minimizable, maximizable, closable;
};

void apply_functions(GtkWidget* widget, gpointer data) {
  const auto* f = static_cast<const Functions*>(data);
  int functions = GDK_FUNC_MOVE | GDK_FUNC_RESIZE;
  if (f->minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (f->maximizable) functions |= GDK_FUNC_MAXIMIZE;
  if (f->closable) functions |= GDK_FUNC_CLOSE;
  gdk_window_set_functions(gtk_widget_get_window(widget), static_cast<GdkWMFunction>(functions));
}

// Forced light means the light variant even under a dark system theme: the
// preference for dark goes, and a theme named as its own dark variant
// ("<theme>-dark", the usual naming) gives way to the theme itself. The
// setting is the toolkit's, so it holds for every window of the process.
void force_theme(Theme theme) {
  GtkSettings* settings = gtk_settings_get_default();
  g_object_set(settings, "gtk-application-prefer-dark-theme", theme == Theme::Dark, nullptr);
  if (theme != Theme::Light) return;
  gchar* name = nullptr;
  g_object_get(settings, "gtk-theme-name", &name, nullptr);
  std::string current = name ? name : "";
  g_free(name);
  constexpr std::string_view kDark = "-dark";
  if (current.size() > kDark.size() &&
      g_ascii_strcasecmp(current.c_str() + current.size() - kDark.size(), kDark.data()) == 0) {
    current.resize(current.size() - kDark.size());
    g_object_set(settings, "gtk-theme-name", current.c_str(), nullptr);
  }
}

// The margin preventOverflow asks for, in physical pixels, when it asks.
std::optional<Margin> overflow_margin(const WindowSettings& s) {
  if (!s.prevent_overflow) return std::nullopt;
  if (const bool* flag = std::get_if<bool>(&*s.prevent_overflow)) {
    return *flag ? std::optional<Margin>(Margin{}) : std::nullopt;
  }
  return std::get<Margin>(*s.prevent_overflow);
}

// Keeps the window (width x height, at x, y when given, else centred) inside
// the work area of its monitor, the margin kept free on every side.
void keep_inside_work_area(GtkWindow* window, const Margin& margin, std::optional<GdkPoint> at, int& width,
                           int& height) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkMonitor* monitor = at ? gdk_display_get_monitor_at_point(display, at->x, at->y)
                           : gdk_display_get_primary_monitor(display);
  if (monitor == nullptr) monitor = gdk_display_get_monitor(display, 0);
  if (monitor == nullptr) return;
  GdkRectangle area;
  gdk_monitor_get_workarea(monitor, &area);
  int scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  int mx = std::min(static_cast<int>(margin.width / scale), area.width / 2);
  int my = std::min(static_cast<int>(margin.height / scale), area.height / 2);
  area = {area.x + mx, area.y + my, area.width - 2 * mx, area.height - 2 * my};
  width = std::min(width, area.width);
  height = std::min(height, area.height);
  int x = at ? at->x : area.x + (area.width - width) / 2;
  int y = at ? at->y : area.y + (area.height - height) / 2;
  x = std::clamp(x, area.x, area.x + area.width - width);
  y = std::clamp(y, area.y, area.y + area.height - height);
  gtk_window_move(window, x, y);
}

}  // namespace

std::vector<Window*> GtkPlatform::windows() {
  std::vector<Window*> out;
  for (auto& w : windows_) out.push_back(w.get());
  return out;
}

void GtkPlatform::window_destroyed(GtkWindow* window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [window](const auto& w) { return w->gtk_window() == window; });
  if (it == windows_.end()) return;
  open_requests_.let_go((*it)->gtk_webview()->view());
  views_.erase((*it)->gtk_webview()->view());
  windows_.erase(it);
  if (windows_.empty() && last_closed_) last_closed_();
}

std::expected<Window*, std::string> GtkPlatform::create_window(const WindowSettings& s, const RgbaIcon* icon,
                                                              WebViewSpec spec_value) {
  if (auto ready = web_extension_ready(); !ready) return std::unexpected(ready.error());
  auto spec_owned = std::make_unique<WebViewSpec>(std::move(spec_value));
  WebViewSpec* spec = spec_owned.get();
  specs_.push_back(std::move(spec_owned));

  WebKitWebView* view = make_webview(s, spec);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gwin = GTK_WINDOW(window);
  gtk_window_set_title(gwin, s.title.c_str());
  gtk_window_set_role(gwin, s.label.c_str());
  if (s.window_classname) {
    // GTK 3 offers no other per-window class; its replacement is process-wide.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    gtk_window_set_wmclass(gwin, s.window_classname->c_str(), s.window_classname->c_str());
    G_GNUC_END_IGNORE_DEPRECATIONS
  }
  if (icon != nullptr) {
    if (GdkPixbuf* pixbuf = icon_pixbuf(*icon)) {
      gtk_window_set_icon(gwin, pixbuf);
      g_object_unref(pixbuf);
    }
  }

  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  int menu_height = 0;
  if (main_menu_ && s.decorations) {
    GtkAccelGroup* accel = gtk_accel_group_new();
    gtk_window_add_accel_group(gwin, accel);
    g_object_unref(accel);
    MenuTargets targets{gwin, view, [this] { exit(0); }, [this] { show_about_panel(about_details()); }};
    GtkWidget* bar = build_gtk_menu_bar(*main_menu_, accel, targets);
    if (bar != nullptr) {
      gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
      gtk_widget_show_all(bar);
      int natural = 0;
      gtk_widget_get_preferred_height(bar, &menu_height, &natural);
    }
  }
  gtk_box_pack_start(GTK_BOX(box), GTK_WIDGET(view), TRUE, TRUE, 0);

  // Sizes are the page's: the menu bar sits outside the inner size.
  int width = static_cast<int>(s.width);
  int height = static_cast<int>(s.height) + menu_height;
  std::optional<GdkPoint> position;
  if (s.x && s.y) position = GdkPoint{static_cast<int>(*s.x), static_cast<int>(*s.y)};
  std::optional<Margin> margin = overflow_margin(s);
  if (margin) keep_inside_work_area(gwin, *margin, s.center ? std::nullopt : position, width, height);
  gtk_window_set_default_size(gwin, width, height);
  if (s.min_width || s.min_height) {
    gtk_widget_set_size_request(GTK_WIDGET(view), s.min_width ? static_cast<int>(*s.min_width) : -1,
                                s.min_height ? static_cast<int>(*s.min_height) : -1);
  }
  if (s.max_width || s.max_height) {
    GdkGeometry geometry{};
    geometry.max_width = s.max_width ? static_cast<int>(*s.max_width) : G_MAXSHORT;
    geometry.max_height = s.max_height ? static_cast<int>(*s.max_height) + menu_height : G_MAXSHORT;
    gtk_window_set_geometry_hints(gwin, nullptr, &geometry, GDK_HINT_MAX_SIZE);
  }
  if (margin) {
    // Placed inside the work area already.
  } else if (position) {
    gtk_window_move(gwin, position->x, position->y);
  } else {
    gtk_window_set_position(gwin, GTK_WIN_POS_CENTER);
  }
  if (s.center && !margin) gtk_window_set_position(gwin, GTK_WIN_POS_CENTER);

  gtk_window_set_resizable(gwin, s.resizable);
  gtk_window_set_decorated(gwin, s.decorations);
  gtk_window_set_deletable(gwin, s.closable);
  gtk_window_set_keep_above(gwin, s.always_on_top);
  gtk_window_set_keep_below(gwin, s.always_on_bottom);
  gtk_window_set_skip_taskbar_hint(gwin, s.skip_taskbar);
  gtk_window_set_accept_focus(gwin, s.focusable);
  gtk_window_set_focus_on_map(gwin, s.focus && s.focusable);
  if (s.visible_on_all_workspaces) gtk_window_stick(gwin);
  if (s.maximized) gtk_window_maximize(gwin);
  if (s.fullscreen) gtk_window_fullscreen(gwin);
  if (s.theme) force_theme(*s.theme);
  if (!s.minimizable || !s.maximizable) {
    g_signal_connect_data(window, "realize", G_CALLBACK(apply_functions),
                          new Functions{s.minimizable, s.maximizable, s.closable},
                          [](gpointer data, GClosure*) { delete static_cast<Functions*>(data); }, G_CONNECT_AFTER);
  }
  if (s.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  if (s.background_color) apply_background(window, view, *s.background_color);

  if (!s.accept_first_mouse) drop_activating_click(gwin, view);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroy), this);

  auto webview = std::make_unique<GtkWebView>(spec->label, view);
  auto win = std::make_unique<GtkWindowImpl>(s.label, gwin, std::move(webview));
  Window* result = win.get();
  windows_.push_back(std::move(win));

  webkit_web_view_load_uri(view, spec->url.c_str());
  if (s.visible) {
    gtk_widget_show_all(window);
    if (s.focus) gtk_widget_grab_focus(GTK_WIDGET(view));
  } else {
    gtk_widget_show_all(box);
  }
  return result;
}

}  // namespace norva::platform::gtk
