/*
 * Decides which grants admit a request. A matching denied grant for the command refuses it
 * outright. Otherwise an allowed grant is kept when its context fits the origin and one of its
 * web-view or window globs matches the matching label.
 */
#include "norva/check/access.hpp"

#include <algorithm>

namespace norva::check {
namespace {

bool any_glob(const std::vector<std::string>& patterns, std::string_view label) {
  return std::any_of(patterns.begin(), patterns.end(),
                     [label](const std::string& pattern) { return glob_matches(pattern, label); });
}

}  // namespace

bool context_matches(const ExecutionContext& context, const Origin& origin) {
  // A local context admits only local pages and never reads the remote URL pattern.
  if (context.local) return origin.kind == OriginClass::Local;
  return origin.kind == OriginClass::Remote && context.remote && origin.address &&
         context.remote->matches(*origin.address);
}

Access resolve_access(const AccessAuthority& authority, std::string_view command, std::string_view window_label,
                      std::string_view webview_label, const Origin& origin) {
  if (auto denied = authority.denied.find(command); denied != authority.denied.end()) {
    for (const CommandGrant& grant : denied->second) {
      if (context_matches(grant.context, origin)) return std::nullopt;
    }
  }
  auto allowed = authority.allowed.find(command);
  if (allowed == authority.allowed.end()) return std::nullopt;
  std::vector<CommandGrant> grants;
  for (const CommandGrant& grant : allowed->second) {
    if (context_matches(grant.context, origin) &&
        (any_glob(grant.webview_patterns, webview_label) || any_glob(grant.window_patterns, window_label))) {
      grants.push_back(grant);
    }
  }
  if (grants.empty()) return std::nullopt;
  return grants;
}

}  // namespace norva::check
