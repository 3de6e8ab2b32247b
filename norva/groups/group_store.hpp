#pragma once
// The ordered store of command groups, behind one lock: insertion order, at
// most one group per name.

#include <expected>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "norva/ipc/json.hpp"

#include "norva/groups/command_group.hpp"
#include "norva/groups/shell_error.hpp"

namespace norva {

class GroupStore {
 public:
  // Checks the name (fatal when reserved), then, under the lock, initialises
  // the group with its plugin configuration entry (JSON null when absent).
  // On error the group is dropped and the store is unchanged; otherwise every
  // group of the same name is removed and the new one appended.
  std::expected<void, ShellError> register_group(CommandGroup group, const AppHandle& app);

  // Initialises every group in store order under the lock; stops at the first
  // error. Set-ups that already ran do not run again.
  std::expected<void, ShellError> initialise_all(const AppHandle& app);

  // Runs the first group of that name with the lock held.
  DispatchResult dispatch(std::string_view group_name, Invocation& invocation);

  // The groups' page scripts in store order.
  std::vector<GroupScript> scripts() const;
  std::vector<std::string> names() const;

  // Hooks, in store order: a navigation goes on only when every group allows
  // it; an application event reaches every group.
  bool allows_navigation(std::string_view url) const;
  void notify(std::string_view event, const Json& payload) const;

 private:
  mutable std::mutex mutex_;
  std::vector<CommandGroup> groups_;
};

// The group's entry of the plugin configuration, or JSON null.
Json plugin_config_entry(const AppHandle& app, std::string_view group_name);

}  // namespace norva
