// Web views, their web contexts and the shell's fixed behaviour around them.

#include <array>
#include <cstdint>
#include <string>

#include "norva/platform/gtk/gtk_platform.hpp"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace norva::platform::gtk {
namespace {

constexpr int kBackButton = 8;
constexpr int kForwardButton = 9;

void on_scheme(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<GtkPlatform*>(self)->handle_scheme(request);
}

// New-window requests are ignored.
GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
      webkit_policy_decision_use(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
      webkit_policy_decision_ignore(decision);
      return TRUE;
    case WEBKIT_POLICY_DECISION_TYPE_RESPONSE: {
      // A response the view cannot show would become a download: ignore it.
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
        webkit_policy_decision_ignore(decision);
        return TRUE;
      }
      return FALSE;
    }
    default:
      return FALSE;
  }
}

void on_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

// Camera and microphone are granted; capturing the screen or a window is
// not among them, and the engine asks that as a display-device request.
gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
    if (webkit_user_media_permission_is_for_display_device(media)) {
      webkit_permission_request_deny(request);
    } else {
      webkit_permission_request_allow(request);
    }
    return TRUE;
  }
  return FALSE;
}

// The view's page has gone, and the engine ended its requests: the open ones
// are let go, and any it still leaves unanswered are let go as they come.
void page_gone(GtkPlatform* platform, WebKitWebView* view) {
  if (ViewRecord* record = platform->record_of(view)) record->document++;
  platform->open_requests().let_go(view);
}

void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  page_gone(static_cast<GtkPlatform*>(self), view);
  webkit_web_view_reload(view);
}

// A new document has replaced the page.
void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  if (event == WEBKIT_LOAD_COMMITTED) page_gone(static_cast<GtkPlatform*>(self), view);
}

gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
  auto* view = WEBKIT_WEB_VIEW(widget);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  if (event->button == kBackButton) {
    webkit_web_view_go_back(view);
    return TRUE;
  }
  if (event->button == kForwardButton) {
    webkit_web_view_go_forward(view);
    return TRUE;
  }
  return FALSE;
}

// With the shell handling drops, files and links dragged onto the view from
// outside stop at the shell: the engine would load such a drop in place of
// the page. The shell's drop events go to its event listeners, and no page
// of this program can have one, so it takes no drop and says so to the
// source. A drag that the page itself started stays the engine's whatever it
// carries (the engine never loads those), and so does anything else from
// outside, such as plain text, which no drop can turn into a load.
bool links_from_outside(GtkWidget* view, GdkDragContext* context) {
  if (gtk_drag_get_source_widget(context) == view) return false;
  static const GdkAtom kLinks[] = {
      gdk_atom_intern_static_string("text/uri-list"),
      gdk_atom_intern_static_string("_NETSCAPE_URL"),
  };
  for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next) {
    for (GdkAtom link : kLinks) {
      if (GDK_POINTER_TO_ATOM(t->data) == link) return true;
    }
  }
  return false;
}

// Decided when the drag first comes over the view and kept with the drag: a
// drag of the page's own that ends without a drop has lost its source by the
// time its last leave comes, and that leave is the engine's too.
bool shell_takes(GtkWidget* view, GdkDragContext* context) {
  static const GQuark kKept = g_quark_from_static_string("norva-shell-takes");
  enum : int { kEngine = 1, kShell = 2 };
  int kept = GPOINTER_TO_INT(g_object_get_qdata(G_OBJECT(context), kKept));
  if (kept == 0) {
    kept = links_from_outside(view, context) ? kShell : kEngine;
    g_object_set_qdata(G_OBJECT(context), kKept, GINT_TO_POINTER(kept));
  }
  return kept == kShell;
}

// No action, so the source shows that nothing lands here and a well-behaved
// one does not drop at all.
gboolean on_drag_motion(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!shell_takes(widget, context)) return FALSE;
  gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
  g_signal_stop_emission_by_name(widget, "drag-motion");
  return TRUE;
}

void on_drag_leave(GtkWidget* widget, GdkDragContext* context, guint, gpointer) {
  if (shell_takes(widget, context)) g_signal_stop_emission_by_name(widget, "drag-leave");
}

// A source that drops all the same learns that the drop was declined.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) {
  if (!shell_takes(widget, context)) return FALSE;
  gtk_drag_finish(context, FALSE, FALSE, time);
  g_signal_stop_emission_by_name(widget, "drag-drop");
  return TRUE;
}

// The click that activates an inactive window only activates it. A window
// manager that activates on press focuses the window before it lets the
// press through, so on X the press that is stamped no later than the
// activation is that click; elsewhere it is a press while the window is
// still inactive. Its release goes with it, so the page sees neither.
struct FirstClick {
  GtkWindow* window;
  bool x11;
  guint32 activated_at = 0;
  guint held = 0;  // the button whose release is dropped
};

void on_active_changed(GtkWindow* window, GParamSpec*, gpointer data) {
  auto* first = static_cast<FirstClick*>(data);
  if (!gtk_window_is_active(window) || !first->x11) return;
#ifdef GDK_WINDOWING_X11
  // Without a window manager that activates windows, the focus follows the
  // pointer and no click activates anything.
  GdkScreen* screen = gtk_widget_get_screen(GTK_WIDGET(window));
  if (!gdk_x11_screen_supports_net_wm_hint(screen, gdk_atom_intern_static_string("_NET_ACTIVE_WINDOW"))) return;
  first->activated_at = gdk_x11_get_server_time(gtk_widget_get_window(GTK_WIDGET(window)));
#endif
}

gboolean on_first_press(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* first = static_cast<FirstClick*>(data);
  if (event->type != GDK_BUTTON_PRESS) return FALSE;
  bool activating = first->x11 ? first->activated_at != 0 && event->time <= first->activated_at
                               : !gtk_window_is_active(first->window);
  if (!activating) return FALSE;
  first->activated_at = 0;
  first->held = event->button;
  return TRUE;
}

gboolean on_first_release(GtkWidget*, GdkEventButton* event, gpointer data) {
  auto* first = static_cast<FirstClick*>(data);
  if (first->held == 0 || event->button != first->held) return FALSE;
  first->held = 0;
  return TRUE;
}

}  // namespace

void drop_activating_click(GtkWindow* window, WebKitWebView* view) {
  auto* first = new FirstClick{window, false};
#ifdef GDK_WINDOWING_X11
  first->x11 = GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window)));
#endif
  // Kept by the window, which outlives the view inside it.
  g_object_set_data_full(G_OBJECT(window), "norva-first-click", first,
                         [](gpointer data) { delete static_cast<FirstClick*>(data); });
  g_signal_connect(window, "notify::is-active", G_CALLBACK(on_active_changed), first);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_first_press), first);
  g_signal_connect(view, "button-release-event", G_CALLBACK(on_first_release), first);
}

void GtkWebView::evaluate_script(std::string script) {
  webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

std::string GtkWebView::current_url() const {
  const char* uri = webkit_web_view_get_uri(view_);
  return uri ? uri : "";
}

namespace {

// The text form of a store identifier: 8-4-4-4-12 lower-case hex digits.
std::string uuid_text(const std::array<std::uint8_t, 16>& id) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::size_t i = 0; i < id.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kDigits[id[i] >> 4];
    out += kDigits[id[i] & 0xF];
  }
  return out;
}

std::string join(const std::string& folder, const std::string& name) {
  gchar* joined = g_build_filename(folder.c_str(), name.c_str(), nullptr);
  std::string out = joined;
  g_free(joined);
  return out;
}

struct StoreFolders {
  std::string data, cache;
};

// The folders of a window's site data. Without dataDirectory or
// dataStoreIdentifier: the application's one store, named after its
// identifier. A store identifier names a store of its own under the
// application's folders, or under dataDirectory when both are given; with
// dataDirectory everything the view keeps, its cache too, stays in there.
StoreFolders store_folders(const WindowSettings& s, const WebViewSpec& spec) {
  StoreFolders f;
  if (s.data_directory) {
    // A relative folder is taken from where the program was started.
    gchar* absolute = g_canonicalize_filename(s.data_directory->c_str(), nullptr);
    f.data = absolute;
    g_free(absolute);
  } else {
    f.data = join(g_get_user_data_dir(), spec.data_store_name);
    f.cache = join(g_get_user_cache_dir(), spec.data_store_name);
  }
  if (s.data_store_identifier) {
    std::string name = uuid_text(*s.data_store_identifier);
    f.data = join(f.data, name);
    if (!f.cache.empty()) f.cache = join(f.cache, name);
  }
  if (f.cache.empty()) f.cache = join(f.data, "cache");
  return f;
}

}  // namespace

WebKitWebContext* GtkPlatform::context_for(const WindowSettings& s, const WebViewSpec& spec) {
  StoreFolders folders;
  if (!s.incognito) folders = store_folders(s, spec);
  // Views of one store share its context.
  std::string key = s.incognito ? std::string("\x01") : folders.data;
  if (auto it = contexts_.find(key); it != contexts_.end()) return it->second;

  WebKitWebsiteDataManager* data = nullptr;
  if (s.incognito) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    data = webkit_website_data_manager_new("base-data-directory", folders.data.c_str(), "base-cache-directory",
                                           folders.cache.c_str(), nullptr);
    // Cookies survive a restart only with persistent storage of their own.
    gchar* cookies = g_build_filename(folders.data.c_str(), "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  use_web_extension(context, spec);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const auto& [scheme, handler] : spec.schemes) {
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), on_scheme, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  g_signal_connect(context, "download-started", G_CALLBACK(on_download), nullptr);
  contexts_.emplace(std::move(key), context);
  return context;
}

WebKitWebView* GtkPlatform::make_webview(const WindowSettings& s, WebViewSpec* spec) {
  WebKitWebContext* context = context_for(s, *spec);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  for (const auto& script : spec->scripts) {
    WebKitUserScript* user_script = webkit_user_script_new(
        script.source.c_str(),
        script.main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, user_script);
    webkit_user_script_unref(user_script);
  }

  WebKitSettings* settings = webkit_settings_new();
  if (s.user_agent) webkit_settings_set_user_agent(settings, s.user_agent->c_str());
  if (s.javascript_disabled) webkit_settings_set_enable_javascript_markup(settings, FALSE);
  if (s.devtools.value_or(false)) webkit_settings_set_enable_developer_extras(settings, TRUE);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                            content, "settings", settings, nullptr));
  g_object_unref(settings);

  auto record = std::make_unique<ViewRecord>(ViewRecord{view, spec->label, spec});
  ViewRecord* rec = record.get();
  views_.emplace(view, std::move(record));

  connect_message_handler(this, rec);
  g_object_unref(content);
  g_signal_connect(view, "create", G_CALLBACK(on_create), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view, "button-press-event", G_CALLBACK(on_button_press), nullptr);
  if (s.drag_drop_enabled) {
    g_signal_connect(view, "drag-motion", G_CALLBACK(on_drag_motion), nullptr);
    g_signal_connect(view, "drag-leave", G_CALLBACK(on_drag_leave), nullptr);
    g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), nullptr);
  }
  return view;
}

}  // namespace norva::platform::gtk
