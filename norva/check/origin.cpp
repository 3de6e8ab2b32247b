#include "norva/check/origin.hpp"

#include <algorithm>
#include <optional>

#include "norva/config/url_util.hpp"

namespace norva::check {
namespace {

bool is_norva_localhost(boost::urls::url_view page) {
  return page.scheme() == "norva" && page.host_type() == boost::urls::host_type::name &&
         page.encoded_host() == "localhost";
}

std::optional<std::string_view> host_of(boost::urls::url_view url) {
  if (!url.has_authority()) return std::nullopt;
  return url.encoded_host();
}

bool same_origin_as(boost::urls::url_view page, boost::urls::url_view base) {
  bool base_can_be_base = base.has_authority() || base.encoded_path().starts_with('/');
  return base_can_be_base && page.scheme() == base.scheme() && host_of(page) == host_of(base) &&
         effective_port(page) == effective_port(base);
}

}  // namespace

OriginClass classify_origin(boost::urls::url_view page, boost::urls::url_view base,
                            std::span<const std::string> app_schemes) {
  if (is_norva_localhost(page) || same_origin_as(page, base) ||
      std::find(app_schemes.begin(), app_schemes.end(), page.scheme()) != app_schemes.end()) {
    return OriginClass::Local;
  }
  return OriginClass::Remote;
}

}  // namespace norva::check
