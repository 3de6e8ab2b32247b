#pragma once
// One entry of the grant tables: which pages and windows may run a command.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norva/acl/url_pattern.hpp"

namespace norva {

struct ExecutionContext {
  bool local = true;
  std::optional<UrlPattern> remote;  // set when !local
};

struct CommandGrant {
  ExecutionContext context;
  std::vector<std::string> window_patterns;   // globs over window labels
  std::vector<std::string> webview_patterns;  // globs over web-view labels
  std::optional<std::uint64_t> scope_id;
};

}  // namespace norva
