#pragma once
// The scripts the shell gives every web view to run at document start in
// its main frame, in order: the globals, the transport, the metadata, the
// core bundle, then each command group's script. The fallback entry point
// window.ipc, which the transport posts to, is the web view's own: the
// platform defines it in every frame, where page script cannot replace it.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "norva/config/app_config.hpp"
#include "norva/ipc/channel_data_queue.hpp"

namespace norva::bridge {

// The operating system name the page scripts are rendered for.
inline constexpr std::string_view kOsName = "macos";
using norva::kChannelIdHeader;
using norva::kFetchChannelDataCommand;

// The transport script carrying the bridge key; rendered once per start.
std::string render_transport_script(std::string_view key);

// The core bundle for these settings. Rendered once per distinct settings
// and kept for the life of the process.
const std::string& core_bundle(const SecuritySettings& security, bool use_https_scheme);

// Scripts 2 to 5, then the group scripts (already rendered) each wrapped as
// "(function () { " + script + " })();". All are for the main frame only.
std::vector<std::string> webview_page_scripts(std::string_view window_label, std::string_view webview_label,
                                              bool use_https_scheme, const SecuritySettings& security,
                                              std::string_view transport_script,
                                              std::span<const std::string> group_scripts);

}  // namespace norva::bridge
