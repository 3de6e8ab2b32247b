#pragma once
// URL facts the URL standard fixes and the URL library leaves to us.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <boost/url/url_view.hpp>

namespace norva {

// The default port of a special scheme (http 80, https 443, ws 80, wss 443,
// ftp 21); none for other schemes.
std::optional<std::uint16_t> special_default_port(std::string_view scheme);

// The port as the URL standard records it: absent when none is written or
// when it is the scheme's default.
std::optional<std::uint16_t> effective_port(boost::urls::url_view url);

// scheme "://" host, and ":" port when a non-default port is written.
std::string origin_text(boost::urls::url_view url);

}  // namespace norva
