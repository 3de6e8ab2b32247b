/*
 * Tests Application::build and Manager::setup against a FakePlatform. build() makes a context with
 * one https frontend and an invoke key, and hands Application::build a factory that records the
 * platform it creates. Building names the platform, installs the menu and registers the groups and
 * managed state; windows appear only after manager().setup(). Scheme handlers and the message
 * handler are taken from the first made window's view spec and called directly, with lambdas
 * collecting whatever they answer.
 */
#include "norva/app/application.hpp"

#include <gtest/gtest.h>

#include "norva/app/manager.hpp"
#include "norva/ipc/channel_data_queue.hpp"
#include "norva/groups/managed_state.hpp"
#include "tests/unit/support/fake_platform.hpp"

namespace norva {
namespace {

using testing::FakePlatform;

// All zero pixels: a 2 by 2 RGBA icon needs 2*2*4 = 16 bytes, the size RgbaIcon::borrowed is given
// below.
const std::uint8_t kPixels[16] = {};

// The https frontend URL here becomes the main window's page after setup, and its origin, without
// the trailing slash, comes back in the schemes' Access-Control-Allow-Origin header.
ApplicationContext context(std::vector<WindowSettings> windows) {
  ApplicationContext c;
  c.config.product_name = "Quillmarsh";
  c.config.version = "0.1.0";
  c.config.identifier = "team.quillmarsh.desktop";
  c.config.app.windows = std::move(windows);
  // Url::parse's result is dereferenced without a check, so this literal has to stay a parseable
  // URL.
  c.config.build.frontend_dist = FrontendSource{*Url::parse("https://app.example.test/")};
  c.default_window_icon = RgbaIcon::borrowed(kPixels, 2, 2);
  c.product_info = ProductInfo{"Quillmarsh", SemanticVersion{0, 1, 0, "", ""}, "", "", ""};
  return c;
}

// No label is set, yet setup is expected to name this window main, so two of these collide in the
// duplicate-label case.
WindowSettings main_window() {
  WindowSettings w;
  w.url = PageAddress::app("/");
  w.title = "Quillmarsh";
  return w;
}

// platform is captured inside the factory before the unique_ptr is handed over, so tests read it
// only while app is alive.
struct Built {
  FakePlatform* platform = nullptr;
  std::unique_ptr<Application> app;
};

// platform_keeps_its_name sets FakePlatform::keep_name for the menu-label test. The factory
// captures b by reference, so it must run during Application::build; on failure EXPECT_TRUE
// records it and b.app stays empty.
Built build(std::vector<WindowSettings> windows = {main_window()}, bool platform_keeps_its_name = false) {
  Built b;
  // The first string is the invoke key that ipc requests and messages must carry; the second shows
  // up as script 1 in the setup test.
  auto app = Application::build(context(std::move(windows)), BuilderDefaults{"0123456789abcdefghij", "/*t*/"},
                                [&b, platform_keeps_its_name]() -> std::expected<std::unique_ptr<platform::Platform>, std::string> {
                                  auto p = std::make_unique<FakePlatform>();
                                  p->keep_name = platform_keeps_its_name;
                                  b.platform = p.get();
                                  return p;
                                });
  EXPECT_TRUE(app.has_value());
  if (app) b.app = std::move(*app);
  return b;
}

// Linear search of the window's registered schemes by name; throwing makes a missing scheme fail
// the test instead of returning a reference to nothing.
const platform::SchemeHandler& scheme(testing::FakeWindow& w, std::string_view name) {
  for (const auto& [n, h] : w.view.spec.schemes) {
    if (n == name) return h;
  }
  throw std::runtime_error("no scheme " + std::string(name));
}

// The recorded calls show the order: the name is set before the main menu is installed, and no
// window exists until setup runs.
TEST(ApplicationBuild, InstallsTheMenuAndRegistersTheGroupsInOrder) {
  Built b = build();
  Manager& m = b.app->manager();
  ASSERT_GE(b.platform->calls.size(), 2u);
  EXPECT_EQ(b.platform->calls[0], "name Quillmarsh");
  // rfind from position 0 can only match at the start, so this is a prefix check on the second
  // call.
  EXPECT_EQ(b.platform->calls[1].rfind("main ", 0), 0u);
  // The group names must come back in registration order, nine of them, ending with the channel
  // group.
  EXPECT_EQ(m.groups.names(), (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                                          "image", "menu", "__NORVA_CHANNEL__"}));
  EXPECT_NE(m.state.get<ProcessArguments>(), nullptr);
  EXPECT_NE(m.state.get<ChannelDataQueue>(), nullptr);
  EXPECT_TRUE(b.platform->made.empty()) << "windows wait for the set-up step";
}

TEST(ApplicationBuild, MenuLabelsCarryTheNameThePlatformReports) {
  // The platform takes the product's name; a platform that keeps a name of
  // its own shows that one, since the labels read the platform back.
  for (bool keeps : {false, true}) {
    Built b = build({main_window()}, keeps);
    // submenus[0] is the application menu. Its title stays the configured product name, while the
    // About, Hide and Quit labels at items 0, 4 and 7 use the name the platform reports, which is
    // lowercase when keep_name is set.
    const menu::Submenu& app = b.app->manager().menus.current()->submenus[0];
    std::string name = keeps ? "quillmarsh" : "Quillmarsh";
    EXPECT_EQ(app.title, "Quillmarsh");
    EXPECT_EQ(app.items[0].label, "About " + name);
    EXPECT_EQ(app.items[4].label, "Hide " + name);
    EXPECT_EQ(app.items[7].label, "Quit " + name);
  }
}

// One window is made, labelled main, loading the frontend URL, with eight scripts, the ipc message
// handler and a data store named after the identifier.
TEST(ApplicationSetup, MakesTheMainWindowWithItsPageAndScripts) {
  Built b = build();
  ASSERT_TRUE(b.app->manager().setup().has_value());
  ASSERT_EQ(b.platform->made.size(), 1u);
  testing::FakeWindow& w = *b.platform->made[0];
  EXPECT_EQ(w.label(), "main");
  EXPECT_EQ(w.view.spec.url, "https://app.example.test/");
  EXPECT_EQ(w.view.spec.scripts.size(), 8u);  // four of the bridge, four of the groups
  EXPECT_EQ(w.view.spec.scripts[1].source, "/*t*/");
  EXPECT_EQ(w.view.spec.message_handler_name, "ipc");
  EXPECT_EQ(w.view.spec.data_store_name, "team.quillmarsh.desktop");
  // Two schemes, which the scheme test later looks up as norva and ipc.
  ASSERT_EQ(w.view.spec.schemes.size(), 2u);
}

// A space in the label, a data: page and two windows that both default to main must each make
// setup fail with the given message.
TEST(ApplicationSetup, RefusesWhatCannotBeMade) {
  WindowSettings bad_label = main_window();
  bad_label.label = "main window";
  WindowSettings data = main_window();
  data.url = PageAddress::external("data:text/html,hi");
  struct Case {
    std::vector<WindowSettings> windows;
    std::string error;
  } cases[] = {
      {{bad_label}, "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`."},
      {{data}, "data URLs are not supported without the `webview-data-url` feature."},
      {{main_window(), main_window()}, "a window with label `main` already exists"},
  };
  // Each case builds a fresh app. An empty string stands for success, so a case that unexpectedly
  // succeeds fails on the message comparison.
  for (auto& c : cases) {
    Built b = build(c.windows);
    auto r = b.app->manager().setup();
    EXPECT_EQ(r.has_value() ? std::string() : r.error(), c.error);
  }
}

// An entry with create = false stays in the config, but setup makes no window for it; only the
// other entry is made.
TEST(ApplicationSetup, MakesNoWindowForAnEntryNotToBeCreated) {
  WindowSettings later = main_window();
  later.label = "later";
  later.create = false;

  Built only = build({later});
  ASSERT_TRUE(only.app->manager().setup().has_value());
  EXPECT_TRUE(only.platform->made.empty());

  Built both = build({later, main_window()});
  ASSERT_TRUE(both.app->manager().setup().has_value());
  ASSERT_EQ(both.platform->made.size(), 1u);
  EXPECT_EQ(both.platform->made[0]->label(), "main");
}

// Calls the norva and ipc scheme handlers of the made window directly, collecting each
// HttpResponse they pass back.
TEST(ApplicationSchemes, AnswerThroughTheCheckAndTheAssetTable) {
  Built b = build();
  ASSERT_TRUE(b.app->manager().setup().has_value());
  testing::FakeWindow& w = *b.platform->made[0];

  std::vector<HttpResponse> answers;
  auto collect = [&answers](HttpResponse r) { answers.push_back(std::move(r)); };
  // The asset table is empty here, so any path is a 500 whose body names the path, with the
  // frontend origin as the CORS origin.
  scheme(w, "norva")({"main", "GET", "norva://localhost/app.js", {}, body_in_memory("")}, collect);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  EXPECT_EQ(answers[0].body, "asset not found: app.js");
  EXPECT_EQ(*find_header(answers[0].headers, "Access-Control-Allow-Origin"), "https://app.example.test");

  // Entry 1 is the invoke key, replaced further down. The callback and error ids travel as headers
  // on this path.
  Headers headers = {{"Content-Type", "application/json"},
                     {"Norva-Invoke-Key", "0123456789abcdefghij"},
                     {"Origin", "https://app.example.test"},
                     {"Norva-Callback", "1"},
                     {"Norva-Error", "2"}};
  // %3A and %7C decode to : and |, giving the command plugin:webview|print. The ACL refuses it,
  // yet the answer is still status 200, marked with Norva-Response error.
  scheme(w, "ipc")({"main", "POST", "ipc://localhost/plugin%3Awebview%7Cprint", headers, body_in_memory("{}")}, collect);
  ASSERT_EQ(answers.size(), 2u);
  EXPECT_EQ(answers[1].status, 200);
  EXPECT_EQ(*find_header(answers[1].headers, "Norva-Response"), "error");
  EXPECT_EQ(answers[1].body, "\"Command plugin:webview|print not allowed by ACL\"");

  // A wrong key must get no answer at all, and stderr is captured to show that neither the right
  // key nor the wrong one is logged.
  headers[1].second = "jihgfedcba9876543210";
  ::testing::internal::CaptureStderr();
  scheme(w, "ipc")({"main", "POST", "ipc://localhost/plugin%3Awebview%7Cprint", headers, body_in_memory("{}")}, collect);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(answers.size(), 2u) << "a wrong key gets no answer";
  EXPECT_EQ(err.find("0123456789abcdefghij"), std::string::npos);
  EXPECT_EQ(err.find("jihgfedcba9876543210"), std::string::npos);
}

// The message path carries the key inside the JSON body as __NORVA_INVOKE_KEY__ and brings its own
// reply callback.
TEST(ApplicationMessages, AFallbackMessageIsAnsweredInTheFrameThatSentIt) {
  Built b = build();
  ASSERT_TRUE(b.app->manager().setup().has_value());
  testing::FakeWindow& w = *b.platform->made[0];
  std::vector<std::string> replies;
  w.view.spec.on_message({"main",
                          R"({"cmd":"version","callback":1,"error":2,"payload":{},"options":{},)"
                          R"("__NORVA_INVOKE_KEY__":"0123456789abcdefghij"})",
                          "https://app.example.test/page",
                          [&replies](std::string script) { replies.push_back(std::move(script)); }});
  ASSERT_EQ(replies.size(), 1u);
  // The unknown command is a rejection, so the error id 2 is called, not the callback id 1, and
  // the script goes to the sender's reply callback rather than to the view's evaluation.
  EXPECT_EQ(replies[0], R"(window.__NORVA_INTERNALS__.runCallback(2, "Command version not found"))");
  EXPECT_TRUE(w.view.evaluated.empty()) << "nothing runs in the main frame on the message's behalf";
}

}  // namespace
}  // namespace norva
