#pragma once
// A named command group: its page script, its dispatcher, a one-time set-up
// and its hooks; and the ordered store the shell keeps them in.

#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "norva/acl/grant.hpp"
#include "norva/ipc/answer_slot.hpp"
#include "norva/ipc/message.hpp"
#include "norva/ipc/page_request.hpp"

namespace norva {

class StateStore;
class PathResolver;


struct Invocation {
  const PageRequest& request;
  std::string_view command;                   // the command name within the group
  const std::vector<CommandGrant>* access;    // matching grants, or null for none
  AnswerSlotPtr slot;                         // answer once, from any thread
};

// What a group may reach of the application while it initialises or runs.
struct AppHandle {
  StateStore* state = nullptr;  // managed state
};

struct GroupScript {
  std::string source;  // rendered, not yet wrapped
  bool main_frame_only = true;
};

struct CommandGroup {
  std::string name;
  std::optional<GroupScript> script;
  // Returns false when the group does not handle the command (declines).
  std::function<bool(Invocation&)> handler;
  // Runs at most once, at the first initialisation; an error is its message.
  std::function<std::expected<void, std::string>(AppHandle&, const nlohmann::json&)> setup;
  // Hooks: navigation (default allows), application events (default ignore).
  std::function<bool(std::string_view url)> on_navigation;
  std::function<void(std::string_view event, const nlohmann::json& payload)> on_event;
  std::optional<AppHandle> app;
};

enum class DispatchResult { NoGroup, Declined, Handled };

}  // namespace norva
