/*
 * Classifies the page that sent a request as Local or Remote, by comparing its URL with the
 * shell's own scheme and host, the base address, and the registered schemes.
 */
#include "norva/check/origin.hpp"

#include <algorithm>

namespace norva::check {
namespace {

bool is_norva_localhost(const Url& page) {
  // Parsed once, so scheme and host compare in the parser's own normalised form.
  static const Url own = *Url::parse("norva://localhost");
  return page.scheme() == own.scheme() && page.host() == own.host();
}

bool same_origin_as(const Url& page, const Url& base) {
  // A base with an opaque path never matches, whatever the page.
  return !base.has_opaque_path() && page.scheme() == base.scheme() && page.host() == base.host() &&
         page.port() == base.port();
}

}  // namespace

OriginClass classify_origin(const Url& page, const Url& base, std::span<const std::string> app_schemes) {
  if (is_norva_localhost(page) || same_origin_as(page, base) ||
      std::find(app_schemes.begin(), app_schemes.end(), page.scheme()) != app_schemes.end()) {
    return OriginClass::Local;
  }
  return OriginClass::Remote;
}

}  // namespace norva::check
