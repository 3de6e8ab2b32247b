/*
 * Holds the running application's state and creates its windows. finish_build must run after the
 * command groups are registered: it captures their page scripts and builds the Bridge, and every
 * window's "ipc" handlers reach the Bridge's RequestRoad through bridge_. setup then creates the
 * configured windows. create_window checks the address, label and icon before it gives the
 * platform a web view spec with the page scripts, the "norva" asset scheme, and the "ipc" scheme
 * and message handler.
 */
#include "norva/app/manager.hpp"

#include <algorithm>

#include "norva/app/request_road.hpp"
#include "norva/assets/asset_scheme.hpp"
#include "norva/bridge/page_scripts.hpp"

namespace norva {
namespace {

// The origin in the form the asset scheme's answers carry: scheme "://"
// host, and ":" port when one other than the scheme's default is recorded.
std::string origin_text(const Url& url) {
  std::string out = url.scheme() + "://" + url.hostname();
  if (url.port()) out += ":" + url.port_text();
  return out;
}

}  // namespace

// The RequestRoad reads the manager's config and members when it is built, so it is built only in
// finish_build.
struct Manager::Bridge {
  explicit Bridge(Manager& m) : road(m) {}
  RequestRoad road;
};

Manager::Manager(ApplicationContext ctx, BuilderDefaults defaults)
    : context(std::move(ctx)),
      bridge_key(std::move(defaults.bridge_key)),
      transport_script(std::move(defaults.transport_script)) {}

Manager::~Manager() = default;

// The handle holds pointers into this Manager's members and is valid only while the Manager lives.
AppHandle Manager::handle() {
  AppHandle h;
  h.state = &state;
  h.config = &context.config;
  h.product_info = &context.product_info;
  return h;
}

void Manager::finish_build() {
  // Clearing first keeps a repeated call from doubling the scripts; every window created later
  // gets this list.
  group_scripts_.clear();
  for (auto& script : groups.scripts()) group_scripts_.push_back(std::move(script.source));
  bridge_ = std::make_unique<Bridge>(*this);
}

std::expected<void, std::string> Manager::setup() {
  // Stops at the first window that fails; windows already created remain, and the asset table's
  // setup is then not run.
  for (const WindowSettings& settings : context.config.app.windows) {
    if (!settings.create) continue;
    if (auto w = create_window(settings); !w) return std::unexpected(w.error());
  }
  context.assets.setup();
  return {};
}

std::expected<platform::Window*, std::string> Manager::create_window(const WindowSettings& settings) {
  auto url = resolve_page_address(settings.url, context.config.base_address());
  if (!url) return std::unexpected(url.error());
  if (auto ok = validate_window_label(settings.label); !ok) return std::unexpected(ok.error());
  // Labels must be unique among the platform's current windows.
  for (platform::Window* w : platform->windows()) {
    if (w->label() == settings.label) {
      return std::unexpected("a window with label `" + settings.label + "` already exists");
    }
  }
  const RgbaIcon* icon = context.default_window_icon ? &*context.default_window_icon : nullptr;
  if (icon != nullptr) {
    if (auto ok = icon->check_conversion(); !ok) return std::unexpected(ok.error());
  }

  platform::WebViewSpec spec;
  spec.label = settings.label;
  spec.url = url->href();
  for (auto& source : bridge::webview_page_scripts(settings.label, settings.label, settings.use_https_scheme,
                                                   context.config.app.security, transport_script,
                                                   group_scripts_)) {
    spec.scripts.push_back({std::move(source), true});
  }
  spec.data_store_name = context.config.identifier;

  // The asset scheme answers with the origin the view was created with,
  // whatever it shows later.
  std::string origin = origin_text(*url);
  // origin is captured by value, so answers keep the creation-time origin whatever the view
  // navigates to.
  spec.schemes.emplace_back("norva", [this, origin](platform::SchemeRequest request,
                                                    platform::SchemeResponder respond) {
    respond(asset_scheme_answer(context.assets, request.uri, origin, context.config.app.security));
  });
  // Both "ipc" routes go through bridge_, which finish_build sets.
  spec.schemes.emplace_back("ipc", [this](platform::SchemeRequest request, platform::SchemeResponder respond) {
    bridge_->road.scheme_request(std::move(request), std::move(respond));
  });
  spec.message_handler_name = "ipc";
  spec.on_message = [this](platform::ScriptMessage message) { bridge_->road.fallback_message(std::move(message)); };

  return platform->create_window(settings, icon, std::move(spec));
}

}  // namespace norva
