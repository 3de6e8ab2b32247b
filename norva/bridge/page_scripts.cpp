/*
 * Renders the scripts injected into each web view. The core bundle is assembled from four embedded
 * scripts, each filled through render_template, and cached per settings combination. The metadata
 * script is rendered per web view from its labels, and the transport script arrives already
 * rendered from the caller. webview_page_scripts then lists them in a fixed order, globals first
 * and group scripts last, each group script in its own function scope.
 */
#include "norva/bridge/page_scripts.hpp"

#include <array>
#include <mutex>

#include "norva/bridge/embedded_scripts.hpp"
#include "norva/bridge/template.hpp"

namespace norva::bridge {
namespace {

std::string_view pattern_name(BridgePattern pattern) {
  return pattern == BridgePattern::Brownfield ? "brownfield" : "isolation";
}

// The inner scripts are rendered first and then spliced into the bundle through raw placeholders,
// so their text goes in unquoted. The freeze-prototype script is replaced by an empty string when
// that setting is off.
std::string render_core_bundle(const SecuritySettings& security, bool use_https_scheme) {
  std::string pattern = render_template(
      scripts::pattern, {Substitution::literal("__TEMPLATE_pattern__", Json{{"pattern", Json(pattern_name(security.pattern))}})});
  std::string routing =
      render_template(scripts::ipc_routing, {Substitution::literal("__TEMPLATE_isolation_origin__", "")});
  std::string core = render_template(
      scripts::core, {Substitution::literal("__TEMPLATE_os_name__", kOsName),
                      Substitution::literal("__TEMPLATE_protocol_scheme__", use_https_scheme ? "https" : "http")});
  return render_template(
      scripts::core_bundle,
      {Substitution::raw("__RAW_pattern_script__", std::move(pattern)),
       Substitution::raw("__RAW_ipc_script__", std::move(routing)),
       Substitution::raw("__RAW_core_script__", std::move(core)),
       Substitution::raw("__RAW_event_initialization_script__", std::string(scripts::event_dispatch)),
       Substitution::raw("__RAW_freeze_prototype__",
                         security.freeze_prototype ? std::string(scripts::freeze_prototype) : std::string())});
}

std::string render_metadata_script(std::string_view window_label, std::string_view webview_label) {
  Json metadata = {{"currentWindow", {{"label", Json(window_label)}}},
                   {"currentWebview", {{"label", Json(webview_label)}}}};
  return render_template(scripts::metadata, {Substitution::raw("__RAW_metadata__", json_text(metadata))});
}

}  // namespace

std::string render_transport_script(std::string_view key) {
  return render_template(scripts::transport,
                         {Substitution::raw("__RAW_process_ipc_message_fn__", std::string(scripts::process_ipc_message_fn)),
                          Substitution::literal("__TEMPLATE_os_name__", kOsName),
                          Substitution::literal("__TEMPLATE_fetch_channel_data_command__", kFetchChannelDataCommand),
                          Substitution::literal("__TEMPLATE_invoke_key__", key)});
}

const std::string& core_bundle(const SecuritySettings& security, bool use_https_scheme) {
  // One slot per (freeze, pattern, scheme); filled on first use, never changed.
  static std::mutex mutex;
  // Eight slots cover the three two-way choices; freeze on, isolation and https give 4 + 2 + 1 =
  // slot 7.
  static std::array<std::string, 8> bundles;
  std::size_t slot = (security.freeze_prototype ? 4u : 0u) +
                     (security.pattern == BridgePattern::Brownfield ? 0u : 2u) + (use_https_scheme ? 1u : 0u);
  // One lock covers both the render and the read, so two threads cannot fill the same slot at
  // once. Because a filled slot is not rewritten, the returned reference stays valid.
  std::lock_guard lock(mutex);
  if (bundles[slot].empty()) bundles[slot] = render_core_bundle(security, use_https_scheme);
  return bundles[slot];
}

std::vector<std::string> webview_page_scripts(std::string_view window_label, std::string_view webview_label,
                                              bool use_https_scheme, const SecuritySettings& security,
                                              std::string_view transport_script,
                                              std::span<const std::string> group_scripts) {
  std::vector<std::string> out;
  out.reserve(4 + group_scripts.size());
  out.emplace_back(scripts::globals);
  out.emplace_back(transport_script);
  out.push_back(render_metadata_script(window_label, webview_label));
  out.push_back(core_bundle(security, use_https_scheme));
  // The wrapper gives each group script its own function scope, so its top-level declarations do
  // not clash with those of the other scripts.
  for (const std::string& script : group_scripts) out.push_back("(function () { " + script + " })();");
  return out;
}

}  // namespace norva::bridge
