/*
 * Splits a "plugin:" address into group and command, and decides whether a request needs a grant
 * to go on.
 */
#include "norva/check/command_address.hpp"

namespace norva::check {

std::optional<GroupCommand> split_group_command(std::string_view address) {
  if (!address.starts_with(kGroupPrefix)) return std::nullopt;
  std::string_view rest = address.substr(kGroupPrefix.size());
  std::size_t bar = rest.find('|');
  if (bar == std::string_view::npos) return GroupCommand{rest, {}};
  std::string_view command = rest.substr(bar + 1);
  // "plugin:fs|read|x" gives group "fs" and command "read"; "plugin:fs" gives group "fs" and an
  // empty command.
  return GroupCommand{rest.substr(0, bar), command.substr(0, command.find('|'))};
}

bool passes_gate(std::string_view address, OriginClass origin, bool app_commands_flag, bool granted) {
  bool gated = origin == OriginClass::Remote || app_commands_flag || split_group_command(address).has_value();
  // A request outside the gate passes whether granted or not.
  return !gated || granted || address == kChannelFetchCommand;
}

}  // namespace norva::check
