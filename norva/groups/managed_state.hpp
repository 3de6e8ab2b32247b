#pragma once
// Managed state the shell records between the eighth group and the channel
// group.

#include <string>
#include <vector>

#include "norva/base/process_args.hpp"

namespace norva {

class StateStore;

// The process's arguments in order, each copied byte for byte.
struct ProcessArguments {
  std::vector<std::string> values;
};

// The shell's run-time scopes. Nothing in this build adds one.
struct ScopeHolder {};

// The list ends at argc or at the first null entry, whichever comes first.
ProcessArguments process_arguments(SystemArguments args);

// Records, in this order: the process arguments (from system_arguments()),
// the scope holder and an empty ChannelDataQueue. A kind already recorded
// keeps its value.
void record_managed_state(StateStore& state);

}  // namespace norva
