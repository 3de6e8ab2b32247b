// The GTK 3 + WebKitGTK backend of the platform interface.

#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "norva/base/fatal.hpp"
#include "norva/menu/menu.hpp"
#include "norva/platform/gtk/menu_gtk.hpp"
#include "norva/platform/platform.hpp"

namespace norva::platform {
namespace {

constexpr int kBackButton = 8;
constexpr int kForwardButton = 9;

class GtkPlatform;

// Holds an unfinished scheme request until it is answered on the main thread.
struct PendingRequest {
  WebKitURISchemeRequest* request;
  explicit PendingRequest(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() { g_object_unref(request); }
};

void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

std::string read_stream(GInputStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  char buf[16384];
  for (;;) {
    gssize n = g_input_stream_read(stream, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

class GtkWebView final : public WebView {
 public:
  GtkWebView(std::string label, WebKitWebView* view) : label_(std::move(label)), view_(view) {}
  const std::string& label() const override { return label_; }
  void evaluate_script(std::string script) override {
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, nullptr, nullptr, nullptr);
  }
  std::string current_url() const override {
    const char* uri = webkit_web_view_get_uri(view_);
    return uri ? uri : "";
  }
  WebKitWebView* view() const { return view_; }

 private:
  std::string label_;
  WebKitWebView* view_;
};

class GtkWindowImpl final : public Window {
 public:
  GtkWindowImpl(std::string label, GtkWindow* window, std::unique_ptr<GtkWebView> webview)
      : label_(std::move(label)), window_(window), webview_(std::move(webview)) {}
  const std::string& label() const override { return label_; }
  WebView* webview() override { return webview_.get(); }
  void close() override { gtk_window_close(window_); }
  GtkWindow* gtk_window() const { return window_; }
  GtkWebView* gtk_webview() const { return webview_.get(); }

 private:
  std::string label_;
  GtkWindow* window_;
  std::unique_ptr<GtkWebView> webview_;
};

// What a web view needs from the platform once it exists.
struct ViewRecord {
  WebKitWebView* view;
  std::string label;
  WebViewSpec* spec;
};

class GtkPlatform final : public Platform {
 public:
  GtkPlatform() : main_thread_(::gettid()) {}
  ~GtkPlatform() override = default;

  bool on_main_thread() const override { return ::gettid() == main_thread_; }

  std::optional<std::string> engine_version() const override {
    return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
  }

  void post(std::function<void()> fn) override {
    auto* boxed = new std::function<void()>(std::move(fn));
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          (*static_cast<std::function<void()>*>(data))();
          return G_SOURCE_REMOVE;
        },
        boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
  }

  int run(std::function<void()> on_launched) override {
    launched_ = std::move(on_launched);
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer self) -> gboolean {
          auto* p = static_cast<GtkPlatform*>(self);
          if (p->launched_) p->launched_();
          return G_SOURCE_REMOVE;
        },
        this, nullptr);
    loop_ = g_main_loop_new(nullptr, FALSE);
    g_main_loop_run(loop_);
    return exit_status_;
  }

  void exit(int status) override {
    exit_status_ = status;
    if (loop_ != nullptr) g_main_loop_quit(loop_);
  }

  std::expected<Window*, std::string> create_window(const WindowSettings& settings, const RgbaIcon* icon,
                                                   WebViewSpec spec) override;

  std::vector<Window*> windows() override {
    std::vector<Window*> out;
    for (auto& w : windows_) out.push_back(w.get());
    return out;
  }

  void on_last_window_closed(std::function<void()> fn) override { last_closed_ = std::move(fn); }

  std::string application_name() const override {
    const char* name = g_get_application_name();
    return name ? name : "";
  }

  std::expected<void, std::string> set_main_menu(const menu::MenuBar& bar) override {
    main_menu_ = std::make_unique<menu::MenuBar>(bar);
    return {};
  }
  void set_windows_menu(std::string_view id) override { windows_menu_ = id; }
  void set_help_menu(std::string_view id) override { help_menu_ = id; }
  void set_services_menu(std::string_view id) override { services_menu_ = id; }

  void show_about_panel(const menu::AboutDetails* details) override {
    GtkWindow* parent = windows_.empty() ? nullptr : windows_.front()->gtk_window();
    gtk::show_about_dialog(parent, details);
  }

 private:
  friend struct Callbacks;

  WebKitWebContext* context_for(const WebViewSpec& spec, bool incognito);
  void window_destroyed(GtkWindow* window);
  void handle_scheme(WebKitURISchemeRequest* request);
  const menu::AboutDetails* about_details() const { return main_menu_ ? main_menu_->about_details() : nullptr; }
  ViewRecord* record_of(WebKitWebView* view) {
    auto it = views_.find(view);
    return it == views_.end() ? nullptr : it->second.get();
  }

  pid_t main_thread_;
  GMainLoop* loop_ = nullptr;
  int exit_status_ = 0;
  std::function<void()> launched_;
  std::function<void()> last_closed_;
  std::vector<std::unique_ptr<GtkWindowImpl>> windows_;
  std::vector<std::unique_ptr<WebViewSpec>> specs_;
  std::map<WebKitWebView*, std::unique_ptr<ViewRecord>> views_;
  std::map<std::string, WebKitWebContext*> contexts_;
  std::unique_ptr<menu::MenuBar> main_menu_;
  std::string windows_menu_, help_menu_, services_menu_;
};

struct Callbacks {
  static void on_scheme(WebKitURISchemeRequest* request, gpointer self) {
    static_cast<GtkPlatform*>(self)->handle_scheme(request);
  }

  static void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
    auto* record = static_cast<ViewRecord*>(data);
    JSCValue* value = webkit_javascript_result_get_js_value(result);
    // The page's ipc.postMessage hands over one string; anything else is
    // turned into text and left for the envelope parser to refuse.
    char* text = jsc_value_to_string(value);
    ScriptMessage message;
    message.webview_label = record->label;
    message.text = text ? text : "";
    g_free(text);
    const char* uri = webkit_web_view_get_uri(record->view);
    message.page_url = uri ? uri : "";
    if (record->spec->on_message) record->spec->on_message(std::move(message));
  }

  // New-window requests are ignored.
  static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer) {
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

  static void on_download(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

  static gboolean on_permission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
    return FALSE;
  }

  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer) {
    webkit_web_view_reload(view);
  }

  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer) {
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

  static void on_destroy(GtkWidget* widget, gpointer self) {
    static_cast<GtkPlatform*>(self)->window_destroyed(GTK_WINDOW(widget));
  }
};

WebKitWebContext* GtkPlatform::context_for(const WebViewSpec& spec, bool incognito) {
  std::string key = incognito ? std::string("\x01") : spec.data_store_name;
  if (auto it = contexts_.find(key); it != contexts_.end()) return it->second;

  WebKitWebsiteDataManager* data = nullptr;
  if (incognito) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    gchar* base = g_build_filename(g_get_user_data_dir(), spec.data_store_name.c_str(), nullptr);
    gchar* cache = g_build_filename(g_get_user_cache_dir(), spec.data_store_name.c_str(), nullptr);
    data = webkit_website_data_manager_new("base-data-directory", base, "base-cache-directory", cache, nullptr);
    // Cookies survive a restart only with persistent storage of their own.
    gchar* cookies = g_build_filename(base, "cookies.sqlite", nullptr);
    webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(data), cookies,
                                                 WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
    g_free(cookies);
    g_free(base);
    g_free(cache);
  }
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);

  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const auto& [scheme, handler] : spec.schemes) {
    webkit_web_context_register_uri_scheme(context, scheme.c_str(), Callbacks::on_scheme, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
  }
  g_signal_connect(context, "download-started", G_CALLBACK(Callbacks::on_download), nullptr);
  contexts_.emplace(std::move(key), context);
  return context;
}

void GtkPlatform::handle_scheme(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewRecord* record = view ? record_of(view) : nullptr;
  std::string scheme = webkit_uri_scheme_request_get_scheme(request);

  SchemeRequest req;
  req.webview_label = record ? record->label : std::string();
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  req.uri = uri ? uri : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) req.headers.emplace_back(name, value);
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    req.body = read_stream(body);
    g_object_unref(body);
  }

  const SchemeHandler* handler = nullptr;
  if (record) {
    for (const auto& [name, h] : record->spec->schemes) {
      if (name == scheme) handler = &h;
    }
  }
  if (handler == nullptr) {
    // A view the shell did not make: nothing of ours may answer it.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  auto pending = std::make_shared<PendingRequest>(request);
  SchemeResponder responder = [this, pending](SchemeResponse response) {
    if (on_main_thread()) {
      finish_request(pending->request, response);
    } else {
      post([pending, response = std::move(response)] { finish_request(pending->request, response); });
    }
  };
  (*handler)(std::move(req), std::move(responder));
}

void GtkPlatform::window_destroyed(GtkWindow* window) {
  auto it = std::find_if(windows_.begin(), windows_.end(),
                         [window](const auto& w) { return w->gtk_window() == window; });
  if (it == windows_.end()) return;
  views_.erase((*it)->gtk_webview()->view());
  windows_.erase(it);
  if (windows_.empty() && last_closed_) last_closed_();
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

std::expected<Window*, std::string> GtkPlatform::create_window(const WindowSettings& s, const RgbaIcon* icon,
                                                              WebViewSpec spec_value) {
  auto spec_owned = std::make_unique<WebViewSpec>(std::move(spec_value));
  WebViewSpec* spec = spec_owned.get();
  specs_.push_back(std::move(spec_owned));

  WebKitWebContext* context = context_for(*spec, s.incognito);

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
  g_object_unref(content);
  g_object_unref(settings);

  auto record = std::make_unique<ViewRecord>(ViewRecord{view, spec->label, spec});
  ViewRecord* rec = record.get();
  views_.emplace(view, std::move(record));

  if (!spec->message_handler_name.empty()) {
    std::string signal = "script-message-received::" + spec->message_handler_name;
    g_signal_connect(content, signal.c_str(), G_CALLBACK(Callbacks::on_script_message), rec);
    webkit_user_content_manager_register_script_message_handler(content, spec->message_handler_name.c_str());
  }
  g_signal_connect(view, "create", G_CALLBACK(Callbacks::on_create), nullptr);
  g_signal_connect(view, "decide-policy", G_CALLBACK(Callbacks::on_decide_policy), nullptr);
  g_signal_connect(view, "permission-request", G_CALLBACK(Callbacks::on_permission), nullptr);
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(Callbacks::on_web_process_terminated), nullptr);
  g_signal_connect(view, "button-press-event", G_CALLBACK(Callbacks::on_button_press), nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* gwin = GTK_WINDOW(window);
  gtk_window_set_title(gwin, s.title.c_str());
  gtk_window_set_role(gwin, s.label.c_str());
  if (s.window_classname) gtk_window_set_wmclass(gwin, s.window_classname->c_str(), s.window_classname->c_str());
  if (icon != nullptr) {
    if (GdkPixbuf* pixbuf = gtk::icon_pixbuf(*icon)) {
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
    gtk::MenuTargets targets{gwin, view, [this] { exit(0); }, [this] { show_about_panel(about_details()); }};
    GtkWidget* bar = gtk::build_gtk_menu_bar(*main_menu_, accel, targets);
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

  g_signal_connect(window, "destroy", G_CALLBACK(Callbacks::on_destroy), this);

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

}  // namespace

std::expected<std::unique_ptr<Platform>, std::string> make_platform() {
  if (::gettid() != ::getpid()) return std::unexpected("On macOS, `EventLoop` must be created on the main thread!");
  // The program acts on no argument, so the toolkit gets none to parse.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to initialise the windowing system");
  return std::make_unique<GtkPlatform>();
}

}  // namespace norva::platform
