/*
 * Derives the port and origin text that the URL standard gives a Boost.URL view. A written port
 * equal to its special scheme's default counts as no port.
 */
#include "norva/config/url_util.hpp"

#include <charconv>

namespace norva {

std::optional<std::uint16_t> special_default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

std::optional<std::uint16_t> effective_port(boost::urls::url_view url) {
  if (!url.has_port()) return std::nullopt;
  std::string_view text = url.port();
  if (text.empty()) return std::nullopt;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // A port that is not all decimal digits, or is above 65535, counts as no port.
  if (ec != std::errc() || end != text.data() + text.size() || value > 65535) return std::nullopt;
  auto port = static_cast<std::uint16_t>(value);
  if (special_default_port(url.scheme()) == port) return std::nullopt;
  return port;
}

std::string origin_text(boost::urls::url_view url) {
  std::string out(url.scheme());
  out += "://";
  out += url.encoded_host();
  if (auto port = effective_port(url)) {
    out += ':';
    out += std::to_string(*port);
  }
  return out;
}

}  // namespace norva
