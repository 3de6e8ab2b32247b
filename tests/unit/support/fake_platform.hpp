/*
 * Stands in for the real platform in unit tests, so code that builds windows and menus can be
 * checked without a display. create_window always succeeds; the fake windows and their webviews
 * are owned by the made vector, and the raw pointers it hands out stay valid while the platform
 * lives. post and run call their functions at once on the caller's thread, and run returns 0. The
 * menu and naming calls push a prefixed line onto calls, so a test can compare the exact order of
 * those calls.
 */
#pragma once
// A platform for unit tests: records the menu calls in order, and makes
// windows that keep what they were given instead of showing anything.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "norva/menu/menu.hpp"
#include "norva/platform/platform.hpp"

namespace norva::testing {

class FakeWebView : public platform::WebView {
 public:
  explicit FakeWebView(platform::WebViewSpec spec) : spec(std::move(spec)) {}
  const std::string& label() const override { return spec.label; }
  // Scripts are only recorded, in call order, and never run.
  void evaluate_script(std::string script) override { evaluated.push_back(std::move(script)); }
  // Returns the address from the spec it was built with, unchanged.
  std::string current_url() const override { return spec.url; }

  platform::WebViewSpec spec;
  std::vector<std::string> evaluated;
};

class FakeWindow : public platform::Window {
 public:
  FakeWindow(WindowSettings settings, platform::WebViewSpec spec)
      : settings(std::move(settings)), view(std::move(spec)) {}
  const std::string& label() const override { return settings.label; }
  // Points at the window's own member, so it lives exactly as long as the window.
  platform::WebView* webview() override { return &view; }
  // Only sets the flag; the window stays in the platform's list.
  void close() override { closed = true; }

  WindowSettings settings;
  FakeWebView view;
  bool closed = false;
};

class FakePlatform : public platform::Platform {
 public:
  std::vector<std::string> calls;
  // When set, set_main_menu fails with this text after recording its call.
  std::optional<std::string> main_menu_error;
  std::string name = "quillmarsh";
  bool keep_name = false;  // a platform that ignores the name it is given
  std::vector<std::unique_ptr<FakeWindow>> made;

  bool on_main_thread() const override { return true; }
  std::optional<std::string> engine_version() const override { return std::nullopt; }
  // Runs the function at once, so posted work is done before post returns.
  void post(std::function<void()> fn) override { fn(); }
  int run(std::function<void()> on_launched) override {
    if (on_launched) on_launched();
    return 0;
  }
  void exit(int) override {}
  // The icon is ignored; the settings and spec are kept on the new window for the test to inspect.
  std::expected<platform::Window*, std::string> create_window(const WindowSettings& settings, const RgbaIcon*,
                                                             platform::WebViewSpec spec) override {
    made.push_back(std::make_unique<FakeWindow>(settings, std::move(spec)));
    return made.back().get();
  }
  std::vector<platform::Window*> windows() override {
    std::vector<platform::Window*> out;
    for (auto& w : made) out.push_back(w.get());
    return out;
  }
  void on_last_window_closed(std::function<void()>) override {}

  void set_application_name(const std::string& given) override {
    calls.push_back("name " + given);
    // The call is recorded even when keep_name leaves the stored name unchanged.
    if (!keep_name) name = given;
  }
  std::string application_name() const override { return name; }
  std::expected<void, std::string> set_main_menu(const menu::MenuBar& bar) override {
    // Recorded before the error check, so a failing call still appears in the call order.
    calls.push_back("main " + bar.id);
    if (main_menu_error) return std::unexpected(*main_menu_error);
    return {};
  }
  void set_windows_menu(std::string_view id) override { calls.push_back("windows " + std::string(id)); }
  void set_help_menu(std::string_view id) override { calls.push_back("help " + std::string(id)); }
  void set_services_menu(std::string_view id) override { calls.push_back("services " + std::string(id)); }
  // The about details are ignored; only the fact of the call is recorded.
  void show_about_panel(const menu::AboutDetails*) override { calls.push_back("about"); }
};

}  // namespace norva::testing
