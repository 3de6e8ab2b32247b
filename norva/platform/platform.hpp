#pragma once
// The narrow interface the shell's core needs from a windowing platform.
// One folder per backend implements it; the core never includes a toolkit.

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norva/config/product_info.hpp"
#include "norva/config/window_settings.hpp"
#include "norva/ipc/body_source.hpp"
#include "norva/ipc/message.hpp"
#include "norva/menu/host.hpp"

namespace norva::platform {

// A request to one of the shell's URL schemes, as the web view gives it.
struct SchemeRequest {
  std::string webview_label;
  std::string method;
  std::string uri;   // the whole request URI
  Headers headers;
  // Reads the body when asked; a handler that never asks leaves it unread.
  BodySource body;
};

using SchemeResponse = HttpResponse;

// Finishes a scheme request. Callable from any thread, at most once; the
// backend hands the answer to the main thread. Dropping it unanswered leaves
// the page's request pending.
using SchemeResponder = std::function<void(SchemeResponse)>;
using SchemeHandler = std::function<void(SchemeRequest, SchemeResponder)>;

// Runs a script in the frame that posted a message, while that frame still
// shows the document that posted it. Callable from any thread, at most once;
// dropping it unanswered sends nothing to the page.
using ScriptReply = std::function<void(std::string script)>;

// A message a page posted to the bridge's fallback entry point. Its text is
// the engine's own bytes, not a copy: it stays valid while `text_owner`
// lives, which the handler may keep for as long as it reads the text.
struct ScriptMessage {
  std::string webview_label;
  std::string_view text;
  std::string page_url;  // of the frame that posted it, as the engine knows it
  ScriptReply reply;
  std::shared_ptr<const void> text_owner;
};
using MessageHandler = std::function<void(ScriptMessage)>;

struct UserScript {
  std::string source;
  bool main_frame_only = true;  // always document start
};

struct WebViewSpec {
  std::string label;
  std::string url;                       // resolved address to load
  std::vector<UserScript> scripts;       // in order
  std::vector<std::pair<std::string, SchemeHandler>> schemes;  // name -> handler
  std::string message_handler_name;      // "ipc": the fallback entry point on every frame's window
  MessageHandler on_message;
  std::string data_store_name;           // persistent store folder name (the identifier)
};

class WebView {
 public:
  virtual ~WebView() = default;
  virtual const std::string& label() const = 0;
  // Runs a script in the main frame. Main thread only.
  virtual void evaluate_script(std::string script) = 0;
  // The address of the page shown now.
  virtual std::string current_url() const = 0;
};

class Window {
 public:
  virtual ~Window() = default;
  virtual const std::string& label() const = 0;
  virtual WebView* webview() = 0;
  virtual void close() = 0;
};

// The platform's event loop, windows and application-wide chrome.
class Platform : public menu::MenuHost {
 public:
  virtual ~Platform() = default;

  virtual bool on_main_thread() const = 0;
  // The web engine's version, when it can be read.
  virtual std::optional<std::string> engine_version() const = 0;
  // Runs the function on the main thread soon. Callable from any thread.
  virtual void post(std::function<void()> fn) = 0;
  // Runs the loop; on_launched runs once the application has finished
  // launching. Returns the exit status when the loop stops.
  virtual int run(std::function<void()> on_launched) = 0;
  // Stops the loop with this status.
  virtual void exit(int status) = 0;

  // Creates the window and its web view from the settings and loads the page.
  virtual std::expected<Window*, std::string> create_window(const WindowSettings& settings,
                                                           const RgbaIcon* icon,
                                                           WebViewSpec webview) = 0;
  virtual std::vector<Window*> windows() = 0;
  // Called when the last window has gone.
  virtual void on_last_window_closed(std::function<void()> fn) = 0;

  // The name the platform reports for the running application. It is set
  // once at start, as a bundle carries its display name; before that the
  // platform may report a name of its own or none.
  virtual void set_application_name(const std::string& name) = 0;
  virtual std::string application_name() const = 0;

  // Menus, mapped one to one to the application's menu calls (MenuHost).
  std::expected<void, std::string> set_main_menu(const menu::MenuBar& bar) override = 0;
  void set_windows_menu(std::string_view submenu_id) override = 0;
  void set_help_menu(std::string_view submenu_id) override = 0;
  void set_services_menu(std::string_view submenu_id) override = 0;
  virtual void show_about_panel(const menu::AboutDetails* details) = 0;
};

// The backend of this build. Fails (with its message) off the main thread.
std::expected<std::unique_ptr<Platform>, std::string> make_platform();

}  // namespace norva::platform
