/*
 * Tests the channel group's fetch command. It looks up the Norva-Channel-Id header's number in
 * ChannelDataQueue and answers with that entry, bytes as bytes and JSON as JSON. The fixture
 * records the managed state so the app holds a queue, keeps that queue to put entries in directly,
 * and registers the channel group before each test. An entry can be fetched once, and bad ids,
 * missing headers and spent entries each answer with error text.
 */
#include <gtest/gtest.h>

#include "invocation_helper.hpp"
#include "norva/groups/default_groups.hpp"
#include "norva/groups/managed_state.hpp"
#include "norva/ipc/channel_data_queue.hpp"

namespace norva {
namespace {

using testing::Call;
using testing::TestApp;

class ChannelFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    record_managed_state(app.state);
    queue = app.state.get<ChannelDataQueue>();
    ASSERT_NE(queue, nullptr);
    ASSERT_TRUE(store.register_group(channel_group(), app.handle()));
  }

  // Every fetch, even a failing one, must be handled and answered, and the outcome is read from
  // ok() and json().
  Call fetch(Headers headers) {
    Call call(Json(nullptr), std::move(headers));
    EXPECT_EQ(call.run(store, kChannelGroupName, "fetch"), DispatchResult::Handled);
    EXPECT_TRUE(call.answer->has_value());
    return call;
  }

  TestApp app;
  GroupStore store;
  std::shared_ptr<ChannelDataQueue> queue;
};

TEST_F(ChannelFetch, NeedsADecimalU32ChannelIdHeader) {
  std::uint32_t id = queue->put(Json("kept"));
  // Any value that is not a decimal id within 32 bits gives the same message as a missing header.
  // An id sent under another header, such as Norva-Callback, also counts as missing.
  for (const char* value : {"", "+", "-1", "1.5", "4294967296", "abc", " 1", "0x1"}) {
    Call call = fetch({{"Norva-Channel-Id", value}});
    EXPECT_FALSE(call.ok()) << value;
    EXPECT_EQ(call.json(), "missing channel id header") << value;
  }
  Call missing = fetch({{"Norva-Callback", std::to_string(id)}});
  EXPECT_EQ(missing.json(), "missing channel id header");
  // None of that touched the queue.
  EXPECT_TRUE(queue->take(id).has_value());
}

TEST_F(ChannelFetch, AcceptsAPlusSignAndAnyCaseOfTheHeaderName) {
  std::uint32_t first = queue->put(Json("first"));
  std::uint32_t second = queue->put(Json("second"));
  // The header name matches in any case, and the id may carry one plus sign.
  Call plus = fetch({{"Norva-Channel-Id", "+" + std::to_string(first)}});
  EXPECT_TRUE(plus.ok());
  EXPECT_EQ(plus.json(), "first");
  Call lower = fetch({{"norva-channel-id", std::to_string(second)}});
  EXPECT_TRUE(lower.ok());
  EXPECT_EQ(lower.json(), "second");
}

TEST_F(ChannelFetch, HandsEachEntryOutOnceInItsOwnForm) {
  std::uint32_t bytes_id = queue->put(Bytes{0, 1, 255});
  std::uint32_t json_id = queue->put(Json{{"rows", {1, 2}}});
  const std::string bytes_header = std::to_string(bytes_id);
  const std::string json_header = std::to_string(json_id);

  Call bytes = fetch({{"Norva-Channel-Id", bytes_header}});
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(std::get<Bytes>((*bytes.answer)->body), (Bytes{0, 1, 255}));

  Call json = fetch({{"Norva-Channel-Id", json_header}});
  ASSERT_TRUE(json.ok());
  EXPECT_EQ(json.json(), (Json{{"rows", {1, 2}}}));

  // A second fetch of either entry fails like an id that was never put, so fetching removes the
  // entry.
  for (const std::string& header : {bytes_header, json_header, std::string("7")}) {
    Call again = fetch({{"Norva-Channel-Id", header}});
    EXPECT_FALSE(again.ok());
    EXPECT_EQ(again.json(), "data not found");
  }
}

TEST(ChannelGroup, AnswersOnlyFetch) {
  TestApp app;
  GroupStore store;
  ASSERT_TRUE(store.register_group(channel_group(), app.handle()));
  // Other names, including a different case, a suffix and the empty name, are declined rather than
  // answered.
  for (const char* command : {"", "Fetch", "fetch|x", "fetchx"}) {
    Call call;
    EXPECT_EQ(call.run(store, "__NORVA_CHANNEL__", command), DispatchResult::Declined) << command;
  }
  // Without a queue there can be no data.
  Call call(Json(nullptr), {{"Norva-Channel-Id", "0"}});
  EXPECT_EQ(call.run(store, "__NORVA_CHANNEL__", "fetch"), DispatchResult::Handled);
  EXPECT_EQ(call.json(), "data not found");
}

}  // namespace
}  // namespace norva
