/*
 * Tests Channel, which turns each value sent to it into a script string and hands it to its
 * evaluation callback. Values below a size threshold go inline with a running index. Larger ones
 * are parked in the shared ChannelDataQueue under a numeric id, and the script makes the page
 * fetch them. end() sends one final message carrying the message count, and destroying the channel
 * ends it too. parse_channel_argument reads a channel id from a prefixed string.
 */
#include "norva/bridge/channel.hpp"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "norva/bridge/template.hpp"

namespace norva::bridge {
namespace {

using json = norva::Json;

class ChannelTest : public ::testing::Test {
 protected:
  std::shared_ptr<ChannelDataQueue> queue = std::make_shared<ChannelDataQueue>();
  std::vector<std::string> scripts;
  // Channel id 42 appears in every callback script. The callback only records scripts, so scripts
  // holds them in send order.
  Channel channel{42, [this](std::string script) { scripts.push_back(std::move(script)); }, queue};

  // A script that opens with the invoke call is the fetch path, meaning the value was parked in
  // the queue rather than sent inline.
  bool fetched(std::size_t i) const { return scripts.at(i).starts_with("window.__NORVA_INTERNALS__.invoke("); }
};

// A JSON string whose text has exactly `size` bytes.
json json_of_text_size(std::size_t size) { return json(std::string(size - 2, 'x')); }

TEST_F(ChannelTest, SmallValuesGoInlineAndLargeOnesThroughTheFetch) {
  struct Case {
    Body body;
    bool inline_;
  };
  // Each threshold is tested at its last inline size and at its first parked size. Bytes go inline
  // below 1024 and JSON below 8192 bytes of text. json_of_text_size(8191) is 8189 'x' characters
  // plus the two quotes.
  const Case cases[] = {
      {Bytes(1'023, 7), true},
      {Bytes(1'024, 7), false},
      {json_of_text_size(8'191), true},
      {json_of_text_size(8'192), false},
  };
  for (const Case& c : cases) channel.send(c.body);
  ASSERT_EQ(scripts.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(fetched(i), !cases[i].inline_) << i;
}

TEST_F(ChannelTest, InlineMessagesCarryTheValueAndAnIncreasingIndex) {
  channel.send(Bytes{1, 2, 255});
  channel.send(json{{"a", 1}});
  EXPECT_EQ(scripts.at(0),
            "window.__NORVA_INTERNALS__.runCallback(42, { message: new Uint8Array([1,2,255]).buffer, index: 0 })");
  EXPECT_EQ(scripts.at(1), R"(window.__NORVA_INTERNALS__.runCallback(42, { message: {"a":1}, index: 1 }))");
}

TEST_F(ChannelTest, LargeMessagesWaitInTheQueueUnderTheFetchedIdentifier) {
  channel.send(Bytes(2'000, 9));
  ASSERT_EQ(scripts.size(), 1u);
  const std::string& script = scripts[0];
  const std::string head =
      "window.__NORVA_INTERNALS__.invoke('plugin:__NORVA_CHANNEL__|fetch', null, { headers: { 'Norva-Channel-Id': '";
  ASSERT_TRUE(script.starts_with(head)) << script;
  // The id is the decimal number that follows the header prefix, and stoul stops at the closing
  // quote after it.
  std::uint32_t data_id = static_cast<std::uint32_t>(std::stoul(script.substr(head.size())));
  EXPECT_EQ(script, head + std::to_string(data_id) +
                        "' } }).then((response) => window.__NORVA_INTERNALS__.runCallback(42, "
                        "{ message: response, index: 0 })).catch(console.error)");
  auto data = queue->take(data_id);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(std::get<Bytes>(*data), Bytes(2'000, 9));
  // take hands the data over once. A second take of the same id finds nothing.
  EXPECT_FALSE(queue->take(data_id).has_value());
}

TEST_F(ChannelTest, EndCarriesTheMessageCountOnce) {
  channel.send(json(1));
  channel.send(json(2));
  channel.end();
  channel.end();
  ASSERT_EQ(scripts.size(), 3u);
  // The two sends used indexes 0 and 1, so the end message carries 2. The second end() added no
  // script.
  EXPECT_EQ(scripts.back(), "window.__NORVA_INTERNALS__.runCallback(42, { end: true, index: 2 })");
}

TEST(Channel, EndsWhenDestroyed) {
  std::vector<std::string> scripts;
  {
    Channel channel(5, [&](std::string script) { scripts.push_back(std::move(script)); },
                    std::make_shared<ChannelDataQueue>());
  }
  EXPECT_EQ(scripts, std::vector<std::string>{"window.__NORVA_INTERNALS__.runCallback(5, { end: true, index: 0 })"});
}

TEST(Channel, IndexesStayDistinctAcrossThreads) {
  std::mutex mutex;
  std::vector<std::string> scripts;
  // send runs on four threads at once, so the callback guards the shared vector with its own
  // mutex.
  Channel channel(1, [&](std::string script) {
    std::lock_guard lock(mutex);
    scripts.push_back(std::move(script));
  }, std::make_shared<ChannelDataQueue>());
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 250; ++i) channel.send(json(i));
    });
  }
  for (auto& thread : threads) thread.join();
  std::vector<bool> seen(1'000, false);
  for (const std::string& script : scripts) {
    // 7 is the length of "index: ", and stoul stops at the brace after the number. Four threads
    // times 250 sends must give each index from 0 to 999 exactly once. An index of 1000 or more
    // makes at() throw.
    std::size_t at = script.rfind("index: ") + 7;
    seen.at(std::stoul(script.substr(at))) = true;
  }
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 1'000);
}

TEST(ChannelArgument, ReadsTheIdentifierAfterThePrefix) {
  struct Case {
    json argument;
    std::optional<std::uint32_t> id;
  };
  // The prefix is case-sensitive and must be followed by a decimal that fits in 32 bits, with no
  // sign and no trailing text. A number or null argument gives no id.
  const Case cases[] = {
      {"__CHANNEL__:17", 17u},
      {"__CHANNEL__:4294967295", 4294967295u},
      {"__CHANNEL__:4294967296", std::nullopt},
      {"__CHANNEL__:", std::nullopt},
      {"__CHANNEL__:-1", std::nullopt},
      {"__CHANNEL__:1x", std::nullopt},
      {"__channel__:1", std::nullopt},
      {"17", std::nullopt},
      {17, std::nullopt},
      {nullptr, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_channel_argument(c.argument), c.id) << json_text(c.argument);
}

}  // namespace
}  // namespace norva::bridge
