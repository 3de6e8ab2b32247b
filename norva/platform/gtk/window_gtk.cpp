// Windows: made from the window settings around their web view, and
// forgotten once GTK destroys them.

#include <algorithm>

#include "norva/platform/gtk/gtk_platform.hpp"
#include "norva/platform/gtk/menu_gtk.hpp"

namespace norva::platform::gtk {
namespace {

void on_destroy(GtkWidget* widget, gpointer self) {
  static_cast<GtkPlatform*>(self)->window_destroyed(GTK_WINDOW(widget));
}

void apply_background(GtkWidget* window, WebKitWebView* view, const Color& c) {
  GdkRGBA rgba{c.r / 255.0, c.g / 255.0, c.b / 255.0, c.a / 255.0};
  webkit_web_view_set_background_color(view, &rgba);
  GtkCssProvider* css = gtk_css_provider_new();
  std::string rule = "window { background-color: rgba(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
                     std::to_string(c.b) + "," + std::to_string(c.a / 255.0) + "); }";
  gtk_css_provider_load_from_data(css, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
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
  int height = static_cast<int>(s.height);
  gtk_window_set_default_size(gwin, width, height + menu_height);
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
  if (s.x && s.y) {
    gtk_window_move(gwin, static_cast<int>(*s.x), static_cast<int>(*s.y));
  } else {
    gtk_window_set_position(gwin, GTK_WIN_POS_CENTER);
  }
  if (s.center) gtk_window_set_position(gwin, GTK_WIN_POS_CENTER);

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
  if (s.theme) {
    g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", *s.theme == Theme::Dark, nullptr);
  }
  if (s.transparent) {
    GdkScreen* screen = gtk_widget_get_screen(window);
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view, &clear);
  }
  if (s.background_color) apply_background(window, view, *s.background_color);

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
