#pragma once
// Everything the shell needs from the program to build and run it.

#include <optional>
#include <string>
#include <vector>

#include "norva/acl/authority.hpp"
#include "norva/assets/asset_table.hpp"
#include "norva/config/app_config.hpp"
#include "norva/config/product_info.hpp"

namespace norva {

struct ApplicationContext {
  AppConfiguration config;                            // 1
  AssetTable assets;                                  // 2
  std::optional<RgbaIcon> default_window_icon;        // 3
  std::optional<std::string> further_bytes;           // 4 absent
  ProductInfo product_info;                           // 5
  AccessAuthority authority;                          // 6
  std::optional<std::vector<std::string>> further_texts;  // 7 absent
};

}  // namespace norva
