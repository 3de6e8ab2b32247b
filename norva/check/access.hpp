#pragma once
// Which grants of the access authority let one request through.

#include <optional>
#include <string_view>
#include <vector>

#include "norva/acl/authority.hpp"
#include "norva/check/origin.hpp"
#include "norva/url/url.hpp"

namespace norva::check {

// The origin grants are matched against: a local page carries no address.
struct Origin {
  OriginClass kind = OriginClass::Remote;
  const Url* address = nullptr;  // the page address of a remote page
};

// Local context and local page, or remote context whose URL pattern matches
// the remote page's address.
bool context_matches(const ExecutionContext& context, const Origin& origin);

// The matching grants, in stored order; none (nullopt) when a denied grant
// for the command matches the origin, or no allowed grant matches both the
// origin and a label (web-view patterns tried before window patterns).
// The caller holds the authority's lock.
using Access = std::optional<std::vector<CommandGrant>>;
Access resolve_access(const AccessAuthority& authority, std::string_view command, std::string_view window_label,
                      std::string_view webview_label, const Origin& origin);

}  // namespace norva::check
