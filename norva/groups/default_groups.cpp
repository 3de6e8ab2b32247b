/*
 * Builds the shell's own command groups. Each group passes through build_group, usually with a
 * page script rendered from an embedded template and a handler made by table_handler from the
 * group's command table. Set-ups record shared objects, such as the path resolver and the menu
 * channel map, in the application's state store. The menu group's event hook sends activations to
 * page channels through MenuChannels. The channel group answers "fetch" from a ChannelDataQueue
 * found in that state. Answers go through the invocation's slot, and a missing slot drops them.
 */
#include "norva/groups/default_groups.hpp"

#include <utility>

#include "norva/acl/command_tables.hpp"
#include "norva/base/state_store.hpp"
#include "norva/bridge/events.hpp"
#include "norva/bridge/page_scripts.hpp"
#include "norva/bridge/template.hpp"
#include "norva/config/app_config.hpp"
#include "norva/config/product_info.hpp"
#include "norva/groups/embedded_scripts.hpp"
#include "norva/groups/path_resolver.hpp"
#include "norva/ipc/channel_data_queue.hpp"
#include "norva/ipc/numbers.hpp"

namespace norva {

void MenuChannels::set(std::string id, std::shared_ptr<bridge::Channel> channel) {
  std::lock_guard lock(mutex_);
  // A later set for the same id replaces the earlier channel, so the last registration wins.
  channels_.insert_or_assign(std::move(id), std::move(channel));
}

bool MenuChannels::send(std::string_view id) const {
  std::shared_ptr<bridge::Channel> channel;
  {
    std::lock_guard lock(mutex_);
    auto it = channels_.find(id);
    if (it == channels_.end() || !it->second) return false;
    // The pointer is copied under the lock and the send happens after the lock is released, so a
    // slow send never holds the mutex. An id mapped to a null pointer counts as unset.
    channel = it->second;
  }
  channel->send(Json(std::string(id)));
  return true;
}

namespace {

using Subs = std::initializer_list<bridge::Substitution>;

void resolve(Invocation& inv, Json value) {
  // Without a slot there is nobody to answer, so the value or message is dropped.
  if (inv.slot) inv.slot->resolve(std::move(value));
}
void reject(Invocation& inv, std::string message) {
  if (inv.slot) inv.slot->reject_message(std::move(message));
}

struct CommandBody {
  std::string_view name;
  std::function<void(const AppHandle&, Invocation&)> run;
};

// Answers exactly the commands the group's table marks handled and declines
// every other name. A handled command without a body here answers an error:
// nothing pretends to have done what this build cannot do.
GroupHandler table_handler(std::string_view group, std::vector<CommandBody> bodies) {
  // A group with no table gets a null pointer, and its handler then declines every command.
  const CommandTable* table = find_command_table(group);
  return [table, bodies = std::move(bodies)](const AppHandle& app, Invocation& inv) {
    const CommandEntry* entry = table ? find_command(*table, inv.command) : nullptr;
    // An unknown name, or one the table does not mark as handled, returns false, which means the
    // group declines it.
    if (!entry || !entry->handled) return false;
    // This is a linear search in which the first body with the same name wins, so a later
    // duplicate is never reached.
    for (const CommandBody& body : bodies) {
      if (body.name == entry->name) {
        body.run(app, inv);
        return true;
      }
    }
    // The event, window and webview groups pass no bodies, so every command their tables mark
    // handled ends here, for example "command X is not available in this build".
    reject(inv, "command " + std::string(entry->name) + " is not available in this build");
    return true;
  };
}

GroupScript page_script(std::string_view tmpl, Subs substitutions) {
  return {bridge::render_template(tmpl, substitutions), true};
}

// Records one value as managed state; a kind already recorded keeps its value.
template <class T>
GroupSetup record_state(std::shared_ptr<T> value) {
  // The lambda captures the shared pointer, so the state store and any handler holding the same
  // pointer share one object. With no state store the set-up still succeeds.
  return [value](const AppHandle& app, const Json&) -> std::expected<void, std::string> {
    if (app.state) app.state->manage(value);
    return {};
  };
}

// --- path ---

std::expected<std::string, std::string> string_argument(const Invocation& inv, std::string_view key,
                                                        bool optional = false) {
  const Json* args = std::get_if<Json>(&inv.request.body);
  const std::string command(inv.command);
  // A body that is not the Json alternative, or Json that is not an object, gets this same error.
  if (!args || !args->is_object()) return std::unexpected("command " + command + " expects a JSON object of arguments");
  const Json* it = args->get_object().if_contains(key);
  // A missing key fails only when the argument is required, and an optional one set to null or
  // left absent yields "". A required key set to null falls through to the type check: {"path":
  // null} answers "argument path must be a string".
  if (!it || (optional && it->is_null())) {
    if (optional) return std::string();
    return std::unexpected("command " + command + " needs the string argument " + std::string(key));
  }
  if (!it->is_string()) return std::unexpected("command " + command + ": argument " + std::string(key) + " must be a string");
  return std::string(*json_string(*it));
}

std::expected<std::vector<std::string>, std::string> string_list_argument(const Invocation& inv, std::string_view key) {
  const Json* args = std::get_if<Json>(&inv.request.body);
  const std::string command(inv.command);
  const std::string wanted = "command " + command + " needs the argument " + std::string(key) + " as a list of strings";
  if (!args || !args->is_object()) return std::unexpected("command " + command + " expects a JSON object of arguments");
  const Json* it = args->get_object().if_contains(key);
  // One message covers a missing key, a non-array value and any non-string element, so ["a", 1]
  // rejects the whole list.
  if (!it || !it->is_array()) return std::unexpected(wanted);
  std::vector<std::string> out;
  for (const Json& part : it->get_array()) {
    if (!part.is_string()) return std::unexpected(wanted);
    out.emplace_back(*json_string(part));
  }
  return out;
}

// A body taking {"path": "..."} and answering with fn(path).
template <class Fn>
CommandBody on_path(std::string_view name, Fn fn) {
  return {name, [fn](const AppHandle&, Invocation& inv) {
            auto path = string_argument(inv, "path");
            // reject returns void, so returning its result leaves the body at once.
            if (!path) return reject(inv, std::move(path.error()));
            resolve(inv, fn(*path));
          }};
}

CommandGroup path_group() {
  // The resolver is shared by every body and recorded as state by the group's set-up.
  auto resolver = std::make_shared<PathResolver>();
  std::vector<CommandBody> bodies = {
      {"basename",
       [resolver](const AppHandle&, Invocation& inv) {
         auto path = string_argument(inv, "path");
         if (!path) return reject(inv, std::move(path.error()));
         // An absent or null ext reaches basename as an empty string.
         auto ext = string_argument(inv, "ext", true);
         if (!ext) return reject(inv, std::move(ext.error()));
         resolve(inv, Json(resolver->basename(*path, *ext)));
       }},
      on_path("dirname", [resolver](const std::string& p) { return Json(resolver->dirname(p)); }),
      on_path("extname", [resolver](const std::string& p) { return Json(resolver->extname(p)); }),
      on_path("is_absolute", [resolver](const std::string& p) { return Json(resolver->is_absolute(p)); }),
      {"join",
       [resolver](const AppHandle&, Invocation& inv) {
         auto parts = string_list_argument(inv, "paths");
         if (!parts) return reject(inv, std::move(parts.error()));
         resolve(inv, Json(resolver->join(*parts)));
       }},
      on_path("normalize", [resolver](const std::string& p) { return Json(resolver->normalize(p)); }),
  };
  return build_group({
      .name = "path",
      .script = page_script(group_scripts::path, {bridge::Substitution::literal("__TEMPLATE_sep__", "/"),
                                                  bridge::Substitution::literal("__TEMPLATE_delimiter__", ":")}),
      .handler = table_handler("path", std::move(bodies)),
      .setup = record_state(resolver),
  });
}

// --- event ---

// Drops the listener stored under eventId from the page's listener registry.
std::string unregister_listener_function() {
  // The function looks up listeners[event][eventId] in the page's listener object. If the object,
  // the event or the id is missing, it does nothing. Otherwise it unregisters that listener's
  // handlerId.
  return "(event, eventId) => (function () {"
         " const listeners = (window['" + std::string(bridge::kListenersObjectName) + "'] || {})[event];"
         " if (listeners && listeners[eventId]) {"
         " window.__NORVA_INTERNALS__.unregisterCallback(listeners[eventId].handlerId);"
         " }"
         " })()";
}

CommandGroup event_group() {
  return build_group({
      .name = "event",
      .script = page_script(group_scripts::event, {bridge::Substitution::raw("__RAW_unregister_listener_function__",
                                                                            unregister_listener_function())}),
      .handler = table_handler("event", {}),
  });
}

// --- window, webview ---

CommandGroup window_group() {
  return build_group({
      .name = "window",
      .script = page_script(group_scripts::window,
                            {bridge::Substitution::literal("__TEMPLATE_os_name__", std::string(bridge::kOsName))}),
      .handler = table_handler("window", {}),
  });
}

CommandGroup webview_group() {
  return build_group({
      .name = "webview",
      .script = page_script(group_scripts::webview, {}),
      .handler = table_handler("webview", {}),
  });
}

// --- app ---

CommandBody app_detail(std::string_view name, Json (*read)(const AppHandle&)) {
  return {name, [read](const AppHandle& app, Invocation& inv) {
            // This guard matters because every read dereferences config or product_info;
            // norva_version needs neither and skips it.
            if (!app.config || !app.product_info) return reject(inv, "application details are not available");
            resolve(inv, read(app));
          }};
}

CommandGroup app_group() {
  std::vector<CommandBody> bodies = {
      app_detail("name", [](const AppHandle& app) { return Json(app.product_info->name); }),
      app_detail("version", [](const AppHandle& app) { return Json(app.product_info->version.to_string()); }),
      app_detail("identifier", [](const AppHandle& app) { return Json(app.config->identifier); }),
      {"norva_version", [](const AppHandle&, Invocation& inv) { resolve(inv, Json(kShellVersion)); }},
  };
  return build_group({
      .name = "app",
      .handler = table_handler("app", std::move(bodies)),
      .setup = [](const AppHandle&, const Json&) -> std::expected<void, std::string> { return {}; },
  });
}

// --- resources, image, menu ---

CommandGroup plain_group(std::string name) {
  // table_handler reads the name and looks up the table now, before the name is moved into the
  // group, so this order keeps the lookup valid.
  GroupHandler handler = table_handler(name, {});
  return build_group({.name = std::move(name), .handler = std::move(handler)});
}

CommandGroup menu_group() {
  // The same map is recorded as state by the set-up and used by the event hook.
  auto channels = std::make_shared<MenuChannels>();
  return build_group({
      .name = "menu",
      .handler = table_handler("menu", {}),
      .setup = record_state(channels),
      .on_event =
          [channels](std::string_view event, const Json& payload) {
            // Only "menu" events with a string payload are forwarded, and an id with no channel is
            // ignored.
            if (event == kMenuActivatedEvent && payload.is_string()) channels->send(std::string(*json_string(payload)));
          },
  });
}

// --- channel ---

void fetch_channel_data(const AppHandle& app, Invocation& inv) {
  const std::string* header = find_header(inv.request.headers, bridge::kChannelIdHeader);
  // The header must parse as a decimal u32, for example "42" gives 42. A missing or unparsable
  // header gives the same rejection.
  std::optional<std::uint32_t> id = header ? parse_u32_decimal(*header) : std::nullopt;
  if (!id) return reject(inv, "missing channel id header");
  std::shared_ptr<ChannelDataQueue> queue = app.state ? app.state->get<ChannelDataQueue>() : nullptr;
  std::optional<Body> data = queue ? queue->take(*id) : std::nullopt;
  // This one error covers a missing state store, a missing queue and no data for the id.
  if (!data) return reject(inv, "data not found");
  // Without a slot the taken data has nowhere to go and is not answered.
  if (!inv.slot) return;
  if (auto* bytes = std::get_if<Bytes>(&*data)) {
    inv.slot->resolve_bytes(std::move(*bytes));
  } else {
    // Any body that is not Bytes is read as the Json alternative.
    inv.slot->resolve(std::move(std::get<Json>(*data)));
  }
}

}  // namespace

// The groups are created and name-checked here, in this fixed order, on each call.
std::vector<CommandGroup> default_groups() {
  std::vector<CommandGroup> groups;
  groups.push_back(path_group());
  groups.push_back(event_group());
  groups.push_back(window_group());
  groups.push_back(webview_group());
  groups.push_back(app_group());
  groups.push_back(plain_group("resources"));
  groups.push_back(plain_group("image"));
  groups.push_back(menu_group());
  return groups;
}

CommandGroup channel_group() {
  return build_group({
      .name = std::string(kChannelGroupName),
      .handler =
          [](const AppHandle& app, Invocation& inv) {
            // Every other command name is declined.
            if (inv.command != "fetch") return false;
            fetch_channel_data(app, inv);
            return true;
          },
  });
}

}  // namespace norva
