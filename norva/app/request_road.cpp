/*
 * Connects a web view's bridge traffic to the checks. The constructor builds env_ once from the
 * manager: the bridge key, the base address, the scheme list and the authority, each paired with
 * its mutex, and callbacks that dispatch to a group, to the app commands, or look up a web view.
 * scheme_request and fallback_message pass each incoming request, together with env_, to the
 * matching check.
 */
#include "norva/app/request_road.hpp"

#include "norva/app/manager.hpp"

namespace norva {

RequestRoad::RequestRoad(Manager& m)
    : manager_(m),
      base_address_(m.context.config.base_address()),
      env_{
          m.bridge_key,
          base_address_,
          {m.schemes_mutex, m.schemes},
          {m.authority_mutex, m.context.authority},
          [&m](std::string_view group, Invocation& invocation) { return m.groups.dispatch(group, invocation); },
          [&m](Invocation& invocation) { return m.app_commands(invocation); },
          [this](std::string_view label) { return find_webview(label); },
      } {}

// Takes the first window whose view has this label. The handle keeps only copied labels, and
// evaluate finds the view again by label when it runs, so a view that has since closed gets
// nothing.
std::optional<check::WebViewHandle> RequestRoad::find_webview(std::string_view label) {
  platform::Platform& platform = *manager_.platform;
  for (platform::Window* window : platform.windows()) {
    platform::WebView* view = window->webview();
    if (view == nullptr || view->label() != label) continue;
    std::string window_label = window->label();
    std::string view_label = view->label();
    // Answers may come from a command's own thread; the view is touched on
    // the main thread only, and only while it still exists.
    auto evaluate = [&platform, view_label](std::string script) {
      auto run = [&platform, view_label, script = std::move(script)]() mutable {
        for (platform::Window* w : platform.windows()) {
          platform::WebView* v = w->webview();
          if (v != nullptr && v->label() == view_label) v->evaluate_script(std::move(script));
        }
      };
      if (platform.on_main_thread()) {
        run();
      } else {
        platform.post(std::move(run));
      }
    };
    return check::WebViewHandle{view_label, [window_label] { return window_label; }, std::move(evaluate)};
  }
  return std::nullopt;
}

void RequestRoad::scheme_request(platform::SchemeRequest request, platform::SchemeResponder respond) {
  check::check_scheme_request(env_, request.webview_label, request.method, request.uri, std::move(request.headers),
                              request.body, std::move(respond));
}

void RequestRoad::fallback_message(platform::ScriptMessage message) {
  // The text is read in place; message (and its text's owner) lives until the check returns.
  check::check_fallback_message(env_, message.webview_label, message.text, message.page_url, std::move(message.reply));
}

}  // namespace norva
