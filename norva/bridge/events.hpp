#pragma once
// Event delivery to a page: the dispatch function the core bundle defines on
// window, and the listener registry it reads.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "norva/ipc/json.hpp"

namespace norva::bridge {

inline constexpr std::string_view kListenersFunctionName = "__internal_unstable_listeners_function_id__";
inline constexpr std::string_view kListenersObjectName = "__internal_unstable_listeners_object_id__";

// Calls the dispatch function, when the page has it, with
// { event, payload } and the ids of the page's listeners for that event.
std::string event_delivery_script(std::string_view event, const Json& payload,
                                  std::span<const std::uint32_t> listener_ids);

}  // namespace norva::bridge
