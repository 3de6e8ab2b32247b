/*
 * Tests event_delivery_script. The script reads a dispatch function from a window property and
 * calls it only if it exists. It passes the event name as a JSON string, so single quotes need no
 * escape, the payload as JSON, and the listener ids as an array.
 */
#include "norva/bridge/events.hpp"

#include <gtest/gtest.h>

namespace norva::bridge {
namespace {

TEST(EventDelivery, CallsTheDispatchFunctionWhenThePageHasIt) {
  const std::uint32_t ids[] = {3, 4294967295u};
  EXPECT_EQ(event_delivery_script("menu-'x'", {{"id", "quit"}}, ids),
            "(function () { const dispatch = window['__internal_unstable_listeners_function_id__']; "
            "if (dispatch) dispatch({ event: \"menu-'x'\", payload: {\"id\":\"quit\"} }, [3,4294967295]) })()");
  EXPECT_NE(event_delivery_script("e", nullptr, {}).find("payload: null }, [])"), std::string::npos);
}

}  // namespace
}  // namespace norva::bridge
