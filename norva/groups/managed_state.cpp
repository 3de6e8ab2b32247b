/*
 * Copies the process arguments into a value, then records it, a scope holder and a channel data
 * queue in the state store, each as a shared object.
 */
#include "norva/groups/managed_state.hpp"

#include <memory>

#include "norva/base/state_store.hpp"
#include "norva/ipc/channel_data_queue.hpp"

namespace norva {

ProcessArguments process_arguments(SystemArguments args) {
  ProcessArguments out;
  // The loop stops at argc, at a null argv or at a null entry: with argc 3 and argv[1] null, only
  // argv[0] is kept.
  for (int i = 0; i < args.argc && args.argv != nullptr && args.argv[i] != nullptr; ++i) {
    out.values.emplace_back(args.argv[i]);
  }
  return out;
}

void record_managed_state(StateStore& state) {
  state.manage(std::make_shared<ProcessArguments>(process_arguments(system_arguments())));
  state.manage(std::make_shared<ScopeHolder>());
  state.manage(std::make_shared<ChannelDataQueue>());
}

}  // namespace norva
