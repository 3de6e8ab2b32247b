#pragma once
// The command address a page sends: "plugin:" group "|" command for a group
// command, anything else for the application's own commands; and the gate.

#include <optional>
#include <string_view>

#include "norva/check/origin.hpp"
#include "norva/ipc/channel_data_queue.hpp"

namespace norva::check {

inline constexpr std::string_view kGroupPrefix = "plugin:";
// The one command that passes the gate without a grant: the page collects
// channel data through it.
inline constexpr std::string_view kChannelFetchCommand = kFetchChannelDataCommand;

struct GroupCommand {
  std::string_view group;    // before the first "|"
  std::string_view command;  // up to a second "|" or the end; empty without "|"
};

// A group command when the address begins with "plugin:" (7 bytes or more).
std::optional<GroupCommand> split_group_command(std::string_view address);

// The gate holds a remote page, any request while the application-commands
// flag is set, and every group command; under it only the exact channel
// fetch and a granted command go on.
bool passes_gate(std::string_view address, OriginClass origin, bool app_commands_flag, bool granted);

}  // namespace norva::check
