/*
 * Tests make_bridge_key. It reads 16 bytes from a random source, retrying only after EINTR and
 * asking again for whatever a short read left missing, and returns them as 20 Z85 characters. Any
 * other source error ends the process with a message that gives the error number. A scripted
 * source takes the place of the system one, so retries, short reads and failures can be driven
 * step by step.
 */
#include "norva/bridge/bridge_key.hpp"

#include <cerrno>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "norva/bridge/z85.hpp"

namespace norva::bridge {
namespace {

TEST(BridgeKey, TwoKeysDifferAndAreTwentyZ85Characters) {
  std::string first = make_bridge_key();
  std::string second = make_bridge_key();
  EXPECT_NE(first, second);
  for (const std::string& key : {first, second}) {
    EXPECT_EQ(key.size(), 20u);
    EXPECT_EQ(key.find_first_not_of(kZ85Alphabet), std::string::npos) << key;
  }
}

// A scripted random source: each call takes the next step.
struct Step {
  ssize_t result;  // bytes to give, or -1
  int error = 0;
};
std::vector<Step> g_steps;
std::vector<std::size_t> g_requests;

// Takes the buffer, the length and a flags word it ignores. Each call records the length asked and
// plays the step at that call's position. A call past the end of the script makes at() throw,
// which fails the test. A successful step writes zero bytes.
ssize_t scripted_source(void* buffer, std::size_t length, unsigned int) {
  g_requests.push_back(length);
  Step step = g_steps.at(g_requests.size() - 1);
  if (step.result < 0) {
    errno = step.error;
    return -1;
  }
  std::memset(buffer, 0, static_cast<std::size_t>(step.result));
  return step.result;
}

class ScriptedSource : public ::testing::Test {
 protected:
  void SetUp() override {
    g_steps.clear();
    g_requests.clear();
  }
};

TEST_F(ScriptedSource, RetriesAnInterruptedRequestAndFillsShortReads) {
  // Traced: 16 bytes asked and interrupted, 16 asked again and 10 given, then only the 6 still
  // missing are asked. Sixteen zero bytes encode to twenty '0' characters.
  g_steps = {{-1, EINTR}, {10}, {6}};
  EXPECT_EQ(make_bridge_key(&scripted_source), "00000000000000000000");
  EXPECT_EQ(g_requests, (std::vector<std::size_t>{16, 16, 6}));
}

TEST_F(ScriptedSource, AFailingSourceIsFatalWithItsErrorNumber) {
  g_steps = {{-1, ENOSYS}};
  EXPECT_DEATH(make_bridge_key(&scripted_source),
               "failed to generate the bridge key: random source failed with error number 38");
}

TEST_F(ScriptedSource, AnyOtherErrorIsNotRetried) {
  g_steps = {{-1, EAGAIN}, {16}};
  EXPECT_DEATH(make_bridge_key(&scripted_source), "random source failed with error number 11");
}

}  // namespace
}  // namespace norva::bridge
