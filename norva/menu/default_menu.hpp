#pragma once
// The shell's default menu bar: application, File, Edit, View, Window, Help.

#include <expected>
#include <string>
#include <string_view>

#include "norva/config/app_config.hpp"
#include "norva/config/product_info.hpp"
#include "norva/menu/menu.hpp"

namespace norva::menu {

// The About details of the default bar: the product's name and version, and
// the bundle's copyright and author when they are set.
AboutDetails default_about_details(const ProductInfo& product, const BundleSettings& bundle);

// application_name is the name the platform reports for the running
// application (empty allowed) and goes into the hide, quit and about labels;
// the application submenu is titled with the product's name. Building the
// model itself cannot fail; errors arise when a platform installs the bar.
std::expected<MenuBar, std::string> build_default_menu_bar(std::string_view application_name,
                                                           const ProductInfo& product,
                                                           const BundleSettings& bundle);

}  // namespace norva::menu
