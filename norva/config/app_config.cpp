#include "norva/config/app_config.hpp"

namespace norva {

boost::urls::url AppConfiguration::base_address() const {
  if (build.frontend_dist) {
    if (const auto* u = build.frontend_dist->url()) return *u;
  }
  return boost::urls::url("norva://localhost");
}

}  // namespace norva
