/*
 * Answers one request on the shell's own scheme: request_path turns the URI into a decoded asset
 * path, asset_scheme_answer serves the first of four candidate keys the table holds, content_type
 * names the type of the key that hit, and add_common_headers puts the same origin and extra
 * headers on found and not-found answers alike.
 */
#include "norva/assets/asset_scheme.hpp"

#include <array>
#include <optional>
#include <string>
#include <utility>

#include <strings.h>

namespace norva {
namespace {

constexpr std::string_view kPrefix = "norva://localhost";

constexpr std::array<std::pair<std::string_view, std::string_view>, 17> kContentTypes{{
    {"html", "text/html"},     {"htm", "text/html"},          {"js", "text/javascript"},
    {"mjs", "text/javascript"}, {"css", "text/css"},           {"json", "application/json"},
    {"svg", "image/svg+xml"},  {"png", "image/png"},          {"jpg", "image/jpeg"},
    {"jpeg", "image/jpeg"},    {"gif", "image/gif"},          {"webp", "image/webp"},
    {"ico", "image/x-icon"},   {"wasm", "application/wasm"},  {"txt", "text/plain"},
    {"woff", "font/woff"},     {"woff2", "font/woff2"},
}};

// Only the part after the last '/' is searched for a dot; with no '/', npos + 1 wraps to 0 and the
// whole key is used. Extensions match case-insensitively, so "/img/Logo.PNG" gives image/png,
// while "/LICENSE" or "/.htaccess" gets octet-stream.
std::string_view content_type(std::string_view key) {
  const std::string_view name = key.substr(key.rfind('/') + 1);
  const auto dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    const std::string_view ext = name.substr(dot + 1);
    for (const auto& [e, type] : kContentTypes) {
      if (e.size() == ext.size() && ::strncasecmp(e.data(), ext.data(), ext.size()) == 0) return type;
    }
  }
  return "application/octet-stream";
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A "%" not followed by two hex digits stays as it is.
std::string percent_decode(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A '%' needs two bytes after it: "%41" becomes 'A' (4 * 16 + 1 = 65) and i skips both digits,
    // while "%4" at the end is copied as it is.
    if (s[i] == '%' && i + 2 < s.size()) {
      const int hi = hex_value(s[i + 1]);
      const int lo = hex_value(s[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

// Each maximal ill-formed subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view s) {
  constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
      out += s[i++];
      continue;
    }
    std::size_t len = 0;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    // Each lead byte sets the length and the second byte's range: E0 and F0 raise the low end
    // against overlong forms, ED lowers the top against surrogates, F4 against code points above
    // U+10FFFF; C0, C1, F5 to FF and bare continuation bytes leave len at 0.
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c == 0xE0) len = 3, lo = 0xA0;
    else if (c == 0xED) len = 3, hi = 0x9F;
    else if (c >= 0xE1 && c <= 0xEF) len = 3;
    else if (c == 0xF0) len = 4, lo = 0x90;
    else if (c == 0xF4) len = 4, hi = 0x8F;
    else if (c >= 0xF1 && c <= 0xF3) len = 4;
    // j ends on the first byte that is not part of the sequence.
    std::size_t j = i + 1;
    bool whole = len != 0;
    for (std::size_t k = 1; whole && k < len; ++k, ++j) {
      const auto b = j < s.size() ? static_cast<unsigned char>(s[j]) : 0;
      if (b < (k == 1 ? lo : 0x80) || b > (k == 1 ? hi : 0xBF)) {
        whole = false;
        break;
      }
    }
    if (whole) {
      out.append(s.substr(i, len));
      i += len;
    } else {
      out += kReplacement;
      // Resuming at j folds the matched prefix into one replacement: "\xE2\x82A" gives U+FFFD then
      // 'A', which is read again as a fresh character.
      i = j;
    }
  }
  return out;
}

std::string request_path(std::string_view uri) {
  uri = uri.substr(0, uri.find_first_of("?#"));
  std::string_view raw = uri.starts_with(kPrefix) ? uri.substr(kPrefix.size()) : std::string_view{};
  if (raw.ends_with('/')) raw.remove_suffix(1);
  std::string path = utf8_lossy(percent_decode(raw));
  if (path.empty()) return "index.html";
  if (path.starts_with('/')) path.erase(0, 1);
  return path;
}

void add_common_headers(Headers& headers, std::string_view origin, const SecuritySettings& security) {
  headers.emplace_back("Access-Control-Allow-Origin", std::string(origin));
  for (std::size_t i = 0; i < kExtraHeaderNames.size(); ++i) {
    if (const auto& value = security.extra_headers[i]) headers.emplace_back(kExtraHeaderNames[i], *value);
  }
}

}  // namespace

HttpResponse asset_scheme_answer(const AssetTable& table, std::string_view request_uri, std::string_view origin,
                                 const SecuritySettings& security) {
  const std::string path = request_path(request_uri);
  // For path "docs" the keys are "/docs", "/docs.html", "/docs/index.html", "/index.html". The
  // last catches every unknown path, so the 500 below is reached only when "/index.html" is absent
  // or fails to decode.
  for (std::string key : {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
                          asset_key("index.html")}) {
    auto bytes = table.get(key);
    if (!bytes) continue;
    HttpResponse response{200, {{"Content-Type", std::string(content_type(key))}},
                          std::string(bytes->begin(), bytes->end())};
    if (security.content_security_policy) {
      response.headers.emplace_back("Content-Security-Policy", *security.content_security_policy);
    }
    add_common_headers(response.headers, origin, security);
    return response;
  }
  HttpResponse response{500, {{"Content-Type", "text/plain"}}, "asset not found: " + path};
  add_common_headers(response.headers, origin, security);
  return response;
}

}  // namespace norva
