/*
 * Keeps the registered command groups in one vector guarded by one mutex, and every public method
 * holds that mutex for its whole body, so group set-ups, handlers and hooks all run with it held.
 * Registration initialises a group with its plugin configuration entry before the group enters the
 * vector, then replaces any group of the same name. Dispatch finds a group by name, while the
 * listing and hook methods walk the vector in order.
 */
#include "norva/groups/group_store.hpp"

#include <algorithm>

#include "norva/config/app_config.hpp"

namespace norva {

// Looks the group's name up in the configuration's plugins map; a handle with no configuration, or
// a name with no entry, gives JSON null.
Json plugin_config_entry(const AppHandle& app, std::string_view group_name) {
  if (app.config) {
    if (auto it = app.config->plugins.find(std::string(group_name)); it != app.config->plugins.end()) {
      return it->second;
    }
  }
  return nullptr;
}

std::expected<void, ShellError> GroupStore::register_group(CommandGroup group, const AppHandle& app) {
  // The group is rebuilt before the lock is taken, so that step never holds it.
  group = build_group(std::move(group));
  std::lock_guard lock(mutex_);
  // A failed set-up returns before the erase below, so a group already stored under that name
  // stays in place.
  if (auto done = initialise_group(group, app, plugin_config_entry(app, group.name)); !done) {
    return done;
  }
  // Erase-then-append moves a re-registered name to the end: registering "path" again after "core"
  // makes it the last group.
  std::erase_if(groups_, [&](const CommandGroup& g) { return g.name == group.name; });
  groups_.push_back(std::move(group));
  return {};
}

std::expected<void, ShellError> GroupStore::initialise_all(const AppHandle& app) {
  std::lock_guard lock(mutex_);
  for (CommandGroup& group : groups_) {
    // The first failure returns at once, and the groups after it are not initialised.
    if (auto done = initialise_group(group, app, plugin_config_entry(app, group.name)); !done) {
      return done;
    }
  }
  return {};
}

DispatchResult GroupStore::dispatch(std::string_view group_name, Invocation& invocation) {
  std::lock_guard lock(mutex_);
  auto it = std::ranges::find(groups_, group_name, &CommandGroup::name);
  if (it == groups_.end()) return DispatchResult::NoGroup;
  // A group without a handler gives Declined rather than NoGroup, so a caller can tell an unknown
  // name from a group that takes nothing.
  if (!it->handler) return DispatchResult::Declined;
  // A handler whose group has no application handle gets this empty handle, which outlives every
  // call.
  static const AppHandle no_app;
  return it->handler(it->app ? *it->app : no_app, invocation) ? DispatchResult::Handled
                                                                : DispatchResult::Declined;
}

std::vector<GroupScript> GroupStore::scripts() const {
  std::lock_guard lock(mutex_);
  std::vector<GroupScript> out;
  for (const CommandGroup& group : groups_) {
    // Groups without a script are skipped, and each script is copied out.
    if (group.script) out.push_back(*group.script);
  }
  return out;
}

std::vector<std::string> GroupStore::names() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const CommandGroup& group : groups_) out.push_back(group.name);
  return out;
}

bool GroupStore::allows_navigation(std::string_view url) const {
  std::lock_guard lock(mutex_);
  // An empty store allows every navigation, and the first group that refuses stops the walk.
  return std::ranges::all_of(groups_, [&](const CommandGroup& g) { return g.allows_navigation(url); });
}

void GroupStore::notify(std::string_view event, const Json& payload) const {
  std::lock_guard lock(mutex_);
  for (const CommandGroup& group : groups_) group.notify(event, payload);
}

}  // namespace norva
