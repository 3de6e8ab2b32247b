#pragma once
// The shell's commands, group by group: the one table both the permission
// catalogue and the command groups' dispatchers read.

#include <span>
#include <string_view>

namespace norva {

struct CommandEntry {
  std::string_view name;  // snake case, e.g. "set_title"
  bool handled;           // false: the group has no handler for it
};

struct CommandTable {
  std::string_view group;  // "app", "event", ..., "window" (catalogue key is "core:" + group)
  bool registered;         // false for "tray": no command group serves it
  std::span<const CommandEntry> commands;      // byte order of the names
  std::span<const std::string_view> defaults;  // the default set's identifiers, stored order
};

// The nine tables in catalogue order: app, event, image, menu, path,
// resources, tray, webview, window.
std::span<const CommandTable> command_tables();
const CommandTable* find_command_table(std::string_view group);

// The entry of one command of a table, matched exactly; null when absent.
const CommandEntry* find_command(const CommandTable& table, std::string_view name);

// The core group's default set: the nine groups' default sets in this order.
std::span<const std::string_view> core_default_set();

}  // namespace norva
