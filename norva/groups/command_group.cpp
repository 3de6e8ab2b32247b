/*
 * Checks a group's name when it is built, and runs its set-up when it is initialised. A set-up's
 * plain text error is wrapped with the group name into a ShellError.
 */
#include "norva/groups/command_group.hpp"

#include <algorithm>
#include <utility>

#include "norva/base/fatal.hpp"

namespace norva {

CommandGroup build_group(CommandGroup group) {
  if (std::ranges::find(kReservedGroupNames, std::string_view(group.name)) != std::end(kReservedGroupNames)) {
    fatal("valid plugin: " + ShellError::reserved_name(group.name).debug_text());
  }
  return group;
}

std::expected<void, ShellError> initialise_group(CommandGroup& group, const AppHandle& app,
                                                 const Json& config) {
  group.app = app;
  // A group with no set-up, or whose set-up has already run, succeeds right after the handle is
  // recorded, so repeated initialisations only refresh the handle.
  if (!group.setup) return {};
  // Taken out before it runs: a set-up never runs twice, even after an error.
  GroupSetup setup = std::exchange(group.setup, nullptr);
  if (auto done = setup(app, config); !done) {
    return std::unexpected(ShellError::plugin_initialization(group.name, std::move(done.error())));
  }
  return {};
}

}  // namespace norva
