// Makes windows with the GTK backend from window settings (one JSON object
// per argument) on the display, waits until they are shown and prints, one
// JSON line per window, what the X server holds for each: the window
// manager's function hints, the window's place and size, and the
// background colour (and its alpha) its style gives it.
//
// With `--page <url>` before the settings, the windows load that page, or
// the absolute url their settings name, and the probe stays until it is
// killed or its windows are closed; with `--mock-media` as well, their web
// views see the engine's stand-in cameras, microphones and screens, so that
// a page's capture requests reach the shell's permission handler.

#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>


#include "norva/bridge/template.hpp"
#include "norva/config/window_settings.hpp"
#include "norva/platform/gtk/gtk_platform.hpp"

// After the shell's headers: Xlib's macros would change their names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

using norva::platform::gtk::GtkWindowImpl;

norva::Json motif_functions(Display* dpy, ::Window xid) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  Atom hints = XInternAtom(dpy, "_MOTIF_WM_HINTS", False);
  norva::Json out = nullptr;
  if (XGetWindowProperty(dpy, xid, hints, 0, 5, False, AnyPropertyType, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr && format == 32 && count >= 2) {
    const long* values = reinterpret_cast<const long*>(data);
    constexpr long kFunctionsFlag = 1;
    if (values[0] & kFunctionsFlag) {
      // The bits of the Motif hints: all, resize, move, minimize, maximize, close.
      constexpr const char* kNames[] = {"all", "resize", "move", "minimize", "maximize", "close"};
      out = norva::JsonArray();
      for (int bit = 0; bit < 6; ++bit) {
        if (values[1] & (1L << bit)) out.get_array().emplace_back(kNames[bit]);
      }
    }
  }
  if (data != nullptr) XFree(data);
  return out;
}

norva::Json describe(GtkWindowImpl* w) {
  GtkWidget* widget = GTK_WIDGET(w->gtk_window());
  GdkWindow* surface = gtk_widget_get_window(widget);
  Display* dpy = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(surface));
  ::Window xid = GDK_WINDOW_XID(surface);
  XWindowAttributes attributes;
  XGetWindowAttributes(dpy, xid, &attributes);
  int x = 0, y = 0;
  ::Window child;
  XTranslateCoordinates(dpy, xid, DefaultRootWindow(dpy), 0, 0, &x, &y, &child);

  GdkRGBA background{};
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS
  gtk_style_context_get_background_color(style, gtk_style_context_get_state(style), &background);
  G_GNUC_END_IGNORE_DEPRECATIONS

  return {{"label", norva::Json(w->label())},
          {"x", x},
          {"y", y},
          {"width", attributes.width},
          {"height", attributes.height},
          {"functions", motif_functions(dpy, xid)},
          {"background", norva::JsonArray{static_cast<int>(background.red * 255 + 0.5),
                                          static_cast<int>(background.green * 255 + 0.5),
                                          static_cast<int>(background.blue * 255 + 0.5)}},
          {"alpha", static_cast<int>(background.alpha * 255 + 0.5)}};
}

struct Shown {
  GtkWindowImpl* window;
  GtkWidget* widget;
};

struct Probe {
  std::vector<Shown> windows;
  int idle_rounds = 0;
  bool stay = false;
};

// A closed window leaves the probe's list; the backend has forgotten it by
// then, so it is found by its widget.
void on_window_destroyed(GtkWidget* widget, gpointer data) {
  std::erase_if(static_cast<Probe*>(data)->windows, [widget](const Shown& w) { return w.widget == widget; });
}

gboolean look(gpointer data) {
  auto* probe = static_cast<Probe*>(data);
  for (const Shown& w : probe->windows) {
    if (!gtk_widget_get_mapped(w.widget)) return G_SOURCE_CONTINUE;
  }
  // A few rounds once mapped, so the window's own requests reach the server.
  if (++probe->idle_rounds < 5) return G_SOURCE_CONTINUE;
  gdk_display_sync(gdk_display_get_default());
  for (const Shown& w : probe->windows) std::cout << norva::bridge::json_text(describe(w.window)) << "\n";
  std::cout.flush();
  if (probe->stay) return G_SOURCE_REMOVE;
  std::_Exit(0);
}

}  // namespace

int main(int argc, char** argv) {
  auto platform = norva::platform::make_platform();
  if (!platform) {
    std::cerr << platform.error() << "\n";
    return 1;
  }
  Probe probe;
  std::string page = "about:blank";
  bool mock_media = false;
  int first = 1;
  for (; first < argc && std::string_view(argv[first]).starts_with("--"); ++first) {
    std::string_view flag = argv[first];
    if (flag == "--page" && first + 1 < argc) {
      page = argv[++first];
      probe.stay = true;
    } else if (flag == "--mock-media") {
      mock_media = true;
    } else {
      std::cerr << "unknown option " << flag << "\n";
      return 2;
    }
  }
  for (int i = first; i < argc; ++i) {
    auto settings = norva::window_settings_from_json(argv[i]);
    if (!settings) {
      std::cerr << "settings " << i << ": " << settings.error() << "\n";
      return 2;
    }
    norva::platform::WebViewSpec spec;
    spec.label = settings->label;
    spec.url = probe.stay && settings->url.kind == norva::PageAddress::Kind::External ? settings->url.value : page;
    spec.data_store_name = "window-probe";
    auto made = (*platform)->create_window(*settings, nullptr, std::move(spec));
    if (!made) {
      std::cerr << made.error() << "\n";
      return 3;
    }
    auto* window = dynamic_cast<GtkWindowImpl*>(*made);
    if (mock_media) {
      WebKitSettings* view_settings = webkit_web_view_get_settings(window->gtk_webview()->view());
      webkit_settings_set_enable_mock_capture_devices(view_settings, TRUE);
      webkit_settings_set_enable_media_stream(view_settings, TRUE);
    }
    probe.windows.push_back({window, GTK_WIDGET(window->gtk_window())});
    g_signal_connect(window->gtk_window(), "destroy", G_CALLBACK(on_window_destroyed), &probe);
  }
  g_timeout_add(50, look, &probe);
  (*platform)->on_last_window_closed([&platform] { (*platform)->exit(0); });
  return (*platform)->run({});
}
