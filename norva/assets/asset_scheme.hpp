#pragma once
// The answer of the shell's own scheme "norva" to one request: the asset the
// request names, or the not-found answer.

#include <string_view>

#include "norva/assets/asset_table.hpp"
#include "norva/config/app_config.hpp"
#include "norva/ipc/message.hpp"

namespace norva {

// The path is the request URI up to the first "?" or "#", after the
// "norva://localhost" prefix (any other URI gives the empty path), with one
// trailing "/" removed, percent-decoded (invalid UTF-8 becomes U+FFFD), the
// empty path taken as "index.html" and one leading "/" removed. The table is
// asked for the path, path + ".html", path + "/index.html", then "index.html".
//
// A hit answers 200 with the bytes, a content type from the hit's extension
// and the policy's "Content-Security-Policy" header when one is set. A miss
// answers 500, "text/plain", "asset not found: " + path. Both carry
// "Access-Control-Allow-Origin" with `origin` (scheme "://" host [":" port]
// of the address the requesting web view was created with) and the configured extra headers.
HttpResponse asset_scheme_answer(const AssetTable& table, std::string_view request_uri, std::string_view origin,
                                 const SecuritySettings& security);

}  // namespace norva
