#pragma once
// What installing a bar asks of the platform underneath. The application
// hands its platform in; the menu module knows nothing more of it.

#include <expected>
#include <string>
#include <string_view>

#include "norva/menu/menu.hpp"

namespace norva::menu {

class MenuHost {
 public:
  virtual ~MenuHost() = default;
  virtual std::expected<void, std::string> set_main_menu(const MenuBar& bar) = 0;
  virtual void set_windows_menu(std::string_view submenu_id) = 0;
  virtual void set_help_menu(std::string_view submenu_id) = 0;
  virtual void set_services_menu(std::string_view submenu_id) = 0;
};

}  // namespace norva::menu
