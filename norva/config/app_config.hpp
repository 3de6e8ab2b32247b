#pragma once
// The compiled-in configuration records the shell builds the application from.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "norva/ipc/json.hpp"

#include "norva/config/window_settings.hpp"
#include "norva/url/url.hpp"

namespace norva {

enum class BridgePattern : std::uint8_t { Brownfield = 0, Isolation = 1 };

// Names of the extra headers the shell's own scheme may add, in this order.
inline constexpr std::array<const char*, 13> kExtraHeaderNames = {
    "Access-Control-Allow-Credentials", "Access-Control-Allow-Headers", "Access-Control-Allow-Methods",
    "Access-Control-Expose-Headers",    "Access-Control-Max-Age",       "Cross-Origin-Embedder-Policy",
    "Cross-Origin-Opener-Policy",       "Cross-Origin-Resource-Policy", "Permission-Policy",
    "Service-Worker-Allowed",           "Timing-Allow-Origin",          "X-Content-Type-Options",
    "Norva-Custom-Header",
};

struct SecuritySettings {
  std::optional<std::string> content_security_policy;
  bool freeze_prototype = false;
  BridgePattern pattern = BridgePattern::Brownfield;
  // One optional value per name of kExtraHeaderNames, same order.
  std::array<std::optional<std::string>, 13> extra_headers{};
};

struct ApplicationSettings {
  std::vector<WindowSettings> windows;
  SecuritySettings security;
  std::optional<Json> further_record;  // absent
  bool further_flag_1 = false;
  bool further_flag_2 = false;
  bool further_flag_3 = false;
};

// Where the front end comes from; only a URL gives the application a base
// address other than "norva://localhost".
struct FrontendSource {
  std::variant<Url, std::string> value;  // a URL, or a folder path
  const Url* url() const { return std::get_if<Url>(&value); }
};

struct BuildSettings {
  std::optional<Url> dev_url;
  std::optional<FrontendSource> frontend_dist;
  std::optional<std::string> before_dev_command;
  std::optional<std::string> before_build_command;
  std::vector<std::string> features;
};

struct BundleLayout {
  std::pair<std::int32_t, std::int32_t> window_size{660, 400};
  std::pair<std::int32_t, std::int32_t> app_position{180, 170};
  std::pair<std::int32_t, std::int32_t> applications_folder_position{480, 170};
};

struct BundleSettings {
  std::vector<std::string> icon;
  std::string bundle_version;          // "1"
  std::string minimum_system_version;  // "14.0"
  std::string legacy_system_version;   // "10.13"
  BundleLayout layout;
  std::optional<std::string> copyright;
  std::optional<std::string> author;
};

struct AppConfiguration {
  std::optional<std::string> product_name;
  std::optional<std::string> main_binary_name;  // absent
  std::optional<std::string> version;
  std::string identifier;
  ApplicationSettings app;
  BuildSettings build;
  BundleSettings bundle;
  std::map<std::string, Json> plugins;

  // The frontend source when it is a URL, otherwise "norva://localhost".
  Url base_address() const;
};

}  // namespace norva
