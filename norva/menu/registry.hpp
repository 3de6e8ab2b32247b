#pragma once
// The shell's menus: the store of bars by identifier and the current
// application menu, each behind its own lock, and the install sequence that
// hands a bar to the platform's menu calls. Installing runs on the main thread.

#include <expected>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "norva/config/app_config.hpp"
#include "norva/config/product_info.hpp"
#include "norva/menu/host.hpp"
#include "norva/menu/menu.hpp"

namespace norva::menu {

class MenuRegistry {
 public:
  // Builds the default bar with the application name the platform reports
  // (the caller asks for it) and installs it.
  std::expected<void, std::string> install_default(std::string_view application_name, MenuHost& host,
                                                   const ProductInfo& product, const BundleSettings& bundle);

  // Keeps the bar (replacing any bar kept under its identifier), sets it as
  // the main menu, registers its window, help and services menus where it
  // has them, and records it as the current menu. A failure to set the main
  // menu ends the sequence there.
  std::expected<void, std::string> install(MenuHost& host, MenuBar bar);

  std::shared_ptr<const MenuBar> find(std::string_view id) const;
  std::shared_ptr<const MenuBar> current() const;

 private:
  mutable std::mutex store_mutex_;
  std::map<std::string, std::shared_ptr<const MenuBar>, std::less<>> store_;
  mutable std::mutex current_mutex_;
  std::shared_ptr<const MenuBar> current_;
};

}  // namespace norva::menu
