#pragma once
// Whether the page that sent a request is one of the application's own.

#include <span>
#include <string>

#include <boost/url/url_view.hpp>

namespace norva::check {

enum class OriginClass { Local, Remote };

// Local when the first of these holds:
// 1. the scheme is "norva" and the host the domain name "localhost";
// 2. scheme, host and port are those of the base address, whatever the path
//    (when the base can serve as a base; ports as the URL standard records
//    them, a scheme's default port being no port);
// 3. the scheme is one the application registers as its own.
// Schemes and hosts compare byte for byte, as the engine serialises them.
// The caller holds the lock of app_schemes.
OriginClass classify_origin(boost::urls::url_view page, boost::urls::url_view base,
                            std::span<const std::string> app_schemes);

}  // namespace norva::check
