#include "norva/config/app_config.hpp"

namespace norva {

Url AppConfiguration::base_address() const {
  if (build.frontend_dist) {
    if (const auto* u = build.frontend_dist->url()) return *u;
  }
  return *Url::parse("norva://localhost");
}

}  // namespace norva
