#pragma once
// Whether the page that sent a request is one of the application's own.

#include <span>
#include <string>

#include "norva/url/url.hpp"

namespace norva::check {

enum class OriginClass { Local, Remote };

// Local when the first of these holds:
// 1. the scheme is "norva" and the host that of "norva://localhost";
// 2. scheme, host and port are those of the base address, whatever the path
//    (when the base can serve as a base; ports as the URL standard records
//    them, a scheme's default port being no port);
// 3. the scheme is one the application registers as its own.
// Both URLs come from the URL parser, so schemes and domains are lower case.
// The caller holds the lock of app_schemes.
OriginClass classify_origin(const Url& page, const Url& base, std::span<const std::string> app_schemes);

}  // namespace norva::check
