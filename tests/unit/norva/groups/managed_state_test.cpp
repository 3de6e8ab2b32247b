/*
 * Tests how process arguments are read and which managed state record_managed_state puts into a
 * StateStore, including that a value already stored is kept.
 */
#include "norva/groups/managed_state.hpp"

#include <gtest/gtest.h>

#include "norva/base/state_store.hpp"
#include "norva/ipc/channel_data_queue.hpp"

namespace norva {
namespace {

// Entries are read up to argc or up to the first null, whichever comes first, so a null at index 1
// leaves only "quillmarsh". Bytes that are not valid UTF-8 are kept as given.
TEST(ProcessArguments, EndAtTheCountOrTheFirstMissingEntry) {
  char a0[] = "quillmarsh";
  char a1[] = "--flag";
  char a2[] = "\xff\xfe not utf-8";
  char a3[] = "after the gap";
  struct Case {
    std::vector<char*> argv;
    int argc;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      {{a0, a1, a2, nullptr}, 3, {a0, a1, a2}},
      {{a0, a1, a2, nullptr}, 2, {a0, a1}},
      {{a0, nullptr, a3, nullptr}, 3, {a0}},
      {{nullptr}, 0, {}},
  };
  for (Case c : cases) {
    EXPECT_EQ(process_arguments({c.argc, c.argv.data()}).values, c.expected);
  }
  // A null argv gives no values, whatever the count.
  EXPECT_TRUE(process_arguments({2, nullptr}).values.empty());
}

TEST(ManagedState, RecordsTheThreeKindsAndKeepsFirstValues) {
  StateStore state;
  auto earlier_queue = std::make_shared<ChannelDataQueue>();
  state.manage(earlier_queue);
  record_managed_state(state);

  auto args = state.get<ProcessArguments>();
  ASSERT_NE(args, nullptr);
  ASSERT_FALSE(args->values.empty());  // this test program's own name
  EXPECT_NE(args->values[0].find("norva_groups_test"), std::string::npos);
  EXPECT_NE(state.get<ScopeHolder>(), nullptr);
  // A queue managed before the call is kept, not replaced by a new one.
  EXPECT_EQ(state.get<ChannelDataQueue>(), earlier_queue);
}

}  // namespace
}  // namespace norva
