#pragma once
// The road of a page request: from the platform's scheme handler or message
// handler into the request check, and the answer back to the page.

#include "norva/check/check.hpp"
#include "norva/platform/platform.hpp"

namespace norva {

class Manager;

class RequestRoad {
 public:
  explicit RequestRoad(Manager& manager);

  void scheme_request(platform::SchemeRequest request, platform::SchemeResponder respond);
  void fallback_message(platform::ScriptMessage message);

 private:
  std::optional<check::WebViewHandle> find_webview(std::string_view label);

  Manager& manager_;
  Url base_address_;
  check::CheckEnvironment env_;
};

}  // namespace norva
