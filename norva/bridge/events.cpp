/*
 * Builds one script that looks up the dispatch function by name on window and, if it exists, calls
 * it with the event object and a JSON array of listener ids. If it is absent, the script does
 * nothing.
 */
#include "norva/bridge/events.hpp"

#include "norva/bridge/template.hpp"

namespace norva::bridge {

std::string event_delivery_script(std::string_view event, const Json& payload,
                                  std::span<const std::uint32_t> listener_ids) {
  JsonArray ids;
  for (std::uint32_t id : listener_ids) ids.push_back(id);
  return "(function () { const dispatch = window['" + std::string(kListenersFunctionName) +
         "']; if (dispatch) dispatch({ event: " + json_text(Json(event)) + ", payload: " + json_text(payload) + " }, " +
         json_text(Json(std::move(ids))) + ") })()";
}

}  // namespace norva::bridge
