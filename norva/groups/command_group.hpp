#pragma once
// A named command group: its page script, its dispatcher, a one-time set-up
// and its hooks.

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norva/ipc/json.hpp"

#include "norva/acl/grant.hpp"
#include "norva/groups/shell_error.hpp"
#include "norva/ipc/answer_slot.hpp"
#include "norva/ipc/message.hpp"
#include "norva/ipc/page_request.hpp"

namespace norva {

class StateStore;
struct AppConfiguration;
struct ProductInfo;

struct Invocation {
  const PageRequest& request;
  std::string_view command;                   // the command name within the group
  const std::vector<CommandGrant>* access;    // matching grants, or null for none
  AnswerSlotPtr slot;                         // answer once, from any thread
};

// What a group may reach of the application while it initialises or runs.
// Everything it points to is owned by the shell's manager and outlives the
// groups.
struct AppHandle {
  StateStore* state = nullptr;                    // managed state
  const AppConfiguration* config = nullptr;       // plugin entries, identifier
  const ProductInfo* product_info = nullptr;      // name and version
};

struct GroupScript {
  std::string source;  // rendered, not yet wrapped
  bool main_frame_only = true;
};

// The page request check hands a group command here; a false return means
// the group does not handle that command name (declines).
using GroupHandler = std::function<bool(const AppHandle&, Invocation&)>;
// Runs at most once, at the first initialisation; an error is its message.
using GroupSetup = std::function<std::expected<void, std::string>(const AppHandle&, const Json& config)>;
using NavigationHook = std::function<bool(std::string_view url)>;
using EventHook = std::function<void(std::string_view event, const Json& payload)>;

// The application event of a menu activation; its payload is the item id as
// a JSON string.
inline constexpr std::string_view kMenuActivatedEvent = "menu";

struct CommandGroup {
  std::string name;
  std::optional<GroupScript> script;
  GroupHandler handler;
  GroupSetup setup;
  NavigationHook on_navigation;  // empty: every navigation is allowed
  EventHook on_event;            // empty: events are ignored
  std::optional<AppHandle> app;  // recorded at each initialisation

  bool allows_navigation(std::string_view url) const { return !on_navigation || on_navigation(url); }
  void notify(std::string_view event, const Json& payload) const {
    if (on_event) on_event(event, payload);
  }
};

enum class DispatchResult { NoGroup, Declined, Handled };

// Names no group may take; compared byte for byte.
inline constexpr std::string_view kReservedGroupNames[] = {"core", "norva"};

// Checks the name and returns the group. A reserved name is a fatal stop:
// "valid plugin: ReservedName(\"core\")".
CommandGroup build_group(CommandGroup group);

// Records the handle, then runs the set-up if it has not run yet (it is taken
// out first, so it never runs twice). A set-up error becomes
// PluginInitialization(group name, message).
std::expected<void, ShellError> initialise_group(CommandGroup& group, const AppHandle& app,
                                                 const Json& config);

}  // namespace norva
