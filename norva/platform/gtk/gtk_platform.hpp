#pragma once
// The GTK 3 + WebKitGTK backend's own types, shared by its files: the
// platform object, its windows and web views. Each concern (event loop and
// chrome, web views and their policies, scheme requests, page messages,
// window set-up) lives in a file of its own.

#include <gtk/gtk.h>
#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "norva/menu/menu.hpp"
#include "norva/platform/platform.hpp"

namespace norva::platform::gtk {

class GtkWebView final : public WebView {
 public:
  GtkWebView(std::string label, WebKitWebView* view) : label_(std::move(label)), view_(view) {}
  const std::string& label() const override { return label_; }
  void evaluate_script(std::string script) override;
  std::string current_url() const override;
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
  std::uint64_t document = 0;  // counts the documents the view has shown
};

// The scheme requests left open (open_requests.hpp), oldest first. Main
// thread only.
class OpenRequests {
 public:
  OpenRequests();
  OpenRequests(const OpenRequests&) = delete;
  OpenRequests& operator=(const OpenRequests&) = delete;
  ~OpenRequests();

  // Takes over the reference to a request of the view, ending the oldest
  // open ones (or this one) while its charge would pass the budget.
  void keep(WebKitURISchemeRequest* request, WebKitWebView* view);
  // The view's page has gone, and its requests with it: let go of them
  // without finishing them.
  void let_go(WebKitWebView* view);

 private:
  struct Open {
    WebKitURISchemeRequest* request;
    WebKitWebView* view;
    std::size_t charge;  // taken from the budget
  };
  void end_oldest();

  std::deque<Open> open_;
};

class GtkPlatform final : public Platform {
 public:
  GtkPlatform();
  ~GtkPlatform() override = default;

  bool on_main_thread() const override;
  std::optional<std::string> engine_version() const override;
  void post(std::function<void()> fn) override;
  int run(std::function<void()> on_launched) override;
  void exit(int status) override;

  // window_gtk.cpp
  std::expected<Window*, std::string> create_window(const WindowSettings& settings, const RgbaIcon* icon,
                                                   WebViewSpec spec) override;
  std::vector<Window*> windows() override;
  void on_last_window_closed(std::function<void()> fn) override { last_closed_ = std::move(fn); }

  void set_application_name(const std::string& name) override;
  std::string application_name() const override;
  std::expected<void, std::string> set_main_menu(const menu::MenuBar& bar) override;
  void set_windows_menu(std::string_view id) override { windows_menu_ = id; }
  void set_help_menu(std::string_view id) override { help_menu_ = id; }
  void set_services_menu(std::string_view id) override { services_menu_ = id; }
  void show_about_panel(const menu::AboutDetails* details) override;

  // webview_gtk.cpp: a web view made from its WebViewSpec, with the shell's fixed
  // behaviour (navigation, downloads, media, crashes, side buttons) and its
  // scripts, schemes and message handler. The record is kept by the platform.
  WebKitWebView* make_webview(const WindowSettings& settings, WebViewSpec* spec);

  // scheme_gtk.cpp: a request to one of the shell's schemes.
  void handle_scheme(WebKitURISchemeRequest* request);

  // scheme_gtk.cpp: a request left unanswered, given over with its
  // reference, from the view's document of that count; kept open while that
  // document lives.
  void keep_open(WebKitURISchemeRequest* request, std::uint64_t document);
  OpenRequests& open_requests() { return open_requests_; }

  // window_gtk.cpp: forgets a window and its view once GTK has destroyed it.
  void window_destroyed(GtkWindow* window);

  ViewRecord* record_of(WebKitWebView* view) {
    auto it = views_.find(view);
    return it == views_.end() ? nullptr : it->second.get();
  }

 private:
  WebKitWebContext* context_for(const WindowSettings& settings, const WebViewSpec& spec);
  const menu::AboutDetails* about_details() const { return main_menu_ ? main_menu_->about_details() : nullptr; }

  std::thread::id main_thread_;
  GMainLoop* loop_ = nullptr;
  int exit_status_ = 0;
  std::function<void()> launched_;
  std::function<void()> last_closed_;
  std::vector<std::unique_ptr<GtkWindowImpl>> windows_;
  std::vector<std::unique_ptr<WebViewSpec>> specs_;
  std::map<WebKitWebView*, std::unique_ptr<ViewRecord>> views_;
  OpenRequests open_requests_;
  std::map<std::string, WebKitWebContext*> contexts_;
  std::unique_ptr<menu::MenuBar> main_menu_;
  std::string windows_menu_, help_menu_, services_menu_;
};

// webview_gtk.cpp: the click that activates the inactive window never
// reaches the view (acceptFirstMouse false).
void drop_activating_click(GtkWindow* window, WebKitWebView* view);

// messages_gtk.cpp: the fallback messages of the page bridge, which the web
// process extension sends with the URL of the frame that posted each.
// Whether the extension is where the web contexts will look for it.
std::expected<void, std::string> web_extension_ready();
// Makes the context's web processes load the extension.
void use_web_extension(WebKitWebContext* context, const WebViewSpec& spec);
// Hands the view's fallback messages to its WebViewSpec's handler.
void connect_message_handler(GtkPlatform* platform, ViewRecord* record);

}  // namespace norva::platform::gtk
