#pragma once
// What the running application holds: the context, the bridge key, the page
// scripts, the command groups, the managed state, the menus and the platform.

#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "norva/app/application.hpp"
#include "norva/app/application_context.hpp"
#include "norva/base/state_store.hpp"
#include "norva/check/check.hpp"
#include "norva/groups/group_store.hpp"
#include "norva/menu/registry.hpp"
#include "norva/platform/platform.hpp"

namespace norva {

class Manager {
 public:
  Manager(ApplicationContext context, BuilderDefaults defaults);
  ~Manager();

  ApplicationContext context;
  std::string bridge_key;
  std::string transport_script;
  GroupStore groups;
  StateStore state;
  menu::MenuRegistry menus;
  std::unique_ptr<platform::Platform> platform;
  RunEventHandler handler;
  // Whether the web engine's version could be read; nothing compares it.
  bool engine_version_known = false;

  // URL schemes the application registers as its own; none in this program.
  std::mutex schemes_mutex;
  std::vector<std::string> schemes;
  // The access authority, behind its one lock.
  std::mutex authority_mutex;
  // Commands without the group prefix; the default declines every one.
  check::AppCommandHandler app_commands = check::decline_every_command;

  AppHandle handle();
  // Fixes what every web view gets once the groups stand.
  void finish_build();
  // The set-up step once launching has finished: every window of the settings
  // whose `create` is set, then the asset table's hook.
  std::expected<void, std::string> setup();
  std::expected<platform::Window*, std::string> create_window(const WindowSettings& settings);

 private:
  struct Bridge;
  std::unique_ptr<Bridge> bridge_;
  std::vector<std::string> group_scripts_;
};

}  // namespace norva
