#pragma once
// The shell's own command groups.

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "norva/bridge/channel.hpp"
#include "norva/groups/command_group.hpp"

namespace norva {

// The shell's own version, as the "norva_version" command answers it.
inline constexpr std::string_view kShellVersion = "0.1.0";

inline constexpr std::string_view kChannelGroupName = "__NORVA_CHANNEL__";

// The menu group's map from menu item id to the page channel that wants its
// activations; recorded as managed state by the group's set-up.
class MenuChannels {
 public:
  void set(std::string id, std::shared_ptr<bridge::Channel> channel);
  // Sends the id as a JSON string to its channel; false when none is set.
  bool send(std::string_view id) const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<bridge::Channel>, std::less<>> channels_;
};

// path, event, window, webview, app, resources, image, menu; built (page
// scripts rendered) now.
std::vector<CommandGroup> default_groups();

// "__NORVA_CHANNEL__" with its one command, "fetch".
CommandGroup channel_group();

}  // namespace norva
