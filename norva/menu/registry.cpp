/*
 * Keeps installed bars by identifier and tracks the current one, each map or pointer behind its
 * own mutex. install stores the bar, hands it to the host's main, window, help and services menu
 * calls in that order, and only when setting the main menu succeeds records it as current. Bars
 * are held as shared immutable objects, so readers keep what find or current returned even after a
 * replacement.
 */
#include "norva/menu/registry.hpp"

#include <utility>

#include "norva/menu/default_menu.hpp"

namespace norva::menu {

std::expected<void, std::string> MenuRegistry::install_default(std::string_view application_name, MenuHost& host,
                                                               const ProductInfo& product,
                                                               const BundleSettings& bundle) {
  auto bar = build_default_menu_bar(application_name, product, bundle);
  if (!bar) return std::unexpected(std::move(bar.error()));
  return install(host, std::move(*bar));
}

std::expected<void, std::string> MenuRegistry::install(MenuHost& host, MenuBar bar) {
  auto kept = std::make_shared<const MenuBar>(std::move(bar));
  // A replaced bar is released after the lock is let go.
  std::shared_ptr<const MenuBar> replaced;
  {
    std::lock_guard lock(store_mutex_);
    // operator[] adds an empty slot for a new identifier; an existing one is overwritten.
    std::shared_ptr<const MenuBar>& slot = store_[kept->id];
    replaced = std::exchange(slot, kept);
  }
  // Destroying the old bar here keeps its teardown outside store_mutex_.
  replaced.reset();

  // On this early return the bar stays in the store under its identifier, but current_ still
  // points at the earlier bar and no window, help or services menu is registered.
  if (auto set = host.set_main_menu(*kept); !set) return set;
  if (const Submenu* window = kept->find_submenu(kWindowMenuId)) host.set_windows_menu(window->id);
  if (const Submenu* help = kept->find_submenu(kHelpMenuId)) host.set_help_menu(help->id);
  if (const Submenu* services = kept->services_menu()) host.set_services_menu(services->id);

  std::shared_ptr<const MenuBar> previous;
  {
    std::lock_guard lock(current_mutex_);
    // previous holds the old current bar until after the lock is released, so its destruction
    // happens unlocked.
    previous = std::exchange(current_, std::move(kept));
  }
  return {};
}

std::shared_ptr<const MenuBar> MenuRegistry::find(std::string_view id) const {
  std::lock_guard lock(store_mutex_);
  // The transparent std::less<> lets the string_view be looked up without building a std::string.
  auto it = store_.find(id);
  return it == store_.end() ? nullptr : it->second;
}

std::shared_ptr<const MenuBar> MenuRegistry::current() const {
  std::lock_guard lock(current_mutex_);
  return current_;
}

}  // namespace norva::menu
