/*
 * Tests how GroupStore registers, orders, replaces, initialises and dispatches command groups, and
 * the rules of build_group and initialise_group for one group. A group is built from a name and an
 * optional handler, set-up and page script. register_group initialises the group with the app
 * handle and that group's plugin configuration entry, and initialise_all later passes every group
 * a new handle. SetupLog wraps set-ups to record each run and its configuration entry. The
 * reserved names "core" and "norva" end the process, so they are checked with death tests.
 */
#include "norva/groups/group_store.hpp"

#include <gtest/gtest.h>

#include <map>

#include "invocation_helper.hpp"
#include "norva/groups/default_groups.hpp"

namespace norva {
namespace {

using testing::Call;
using testing::TestApp;

// A group with only a page script and no handler, used to follow a replacement through scripts().
CommandGroup scripted(std::string name, std::string source) {
  return build_group({.name = std::move(name), .script = GroupScript{std::move(source)}});
}

// Script sources in the order the store returns them.
std::vector<std::string> sources(const GroupStore& store) {
  std::vector<std::string> out;
  for (const GroupScript& s : store.scripts()) out.push_back(s.source);
  return out;
}

// The store lists groups in registration order, yet only four of the nine produce a script.
TEST(GroupStore, KeepsRegistrationOrderAndLetsALaterGroupReplaceAnEarlierOne) {
  TestApp app;
  GroupStore store;
  for (auto& group : default_groups()) ASSERT_TRUE(store.register_group(std::move(group), app.handle()));
  ASSERT_TRUE(store.register_group(channel_group(), app.handle()));
  EXPECT_EQ(store.names(), (std::vector<std::string>{"path", "event", "window", "webview", "app", "resources",
                                                     "image", "menu", "__NORVA_CHANNEL__"}));
  std::vector<std::string> before = sources(store);
  ASSERT_EQ(before.size(), 4u);

  // Registering "path" again removes the old entry and appends the new one at the end. Its script
  // moves from first to last, and the other scripts keep their order.
  ASSERT_TRUE(store.register_group(scripted("path", "second path"), app.handle()));
  EXPECT_EQ(store.names(), (std::vector<std::string>{"event", "window", "webview", "app", "resources", "image",
                                                     "menu", "__NORVA_CHANNEL__", "path"}));
  EXPECT_EQ(sources(store), (std::vector<std::string>{before[1], before[2], before[3], "second path"}));
}

// The handler resolves "said" for "say" and returns false for anything else, and a false return is
// reported as Declined.
TEST(GroupStore, DispatchFindsTheGroupAndTellsDeclinedFromMissing) {
  TestApp app;
  GroupStore store;
  ASSERT_TRUE(store.register_group(build_group({.name = "echo",
                                                .handler =
                                                    [](const AppHandle&, Invocation& inv) {
                                                      // Returning false without resolving leaves the slot
                                                      // unanswered, which is what Declined means here.
                                                      if (inv.command != "say") return false;
                                                      inv.slot->resolve("said");
                                                      return true;
                                                    }}),
                                   app.handle()));
  Call said, other, missing;
  EXPECT_EQ(said.run(store, "echo", "say"), DispatchResult::Handled);
  EXPECT_EQ(said.json(), "said");
  EXPECT_EQ(other.run(store, "echo", "shout"), DispatchResult::Declined);
  // Group lookup is case sensitive, so "Echo" finds no group and nothing is answered.
  EXPECT_EQ(missing.run(store, "Echo", "say"), DispatchResult::NoGroup);
  EXPECT_FALSE(missing.answer->has_value());
}

// The handler sees the handle from the latest initialisation, not from registration.
TEST(GroupStore, HandsTheHandlerTheHandleOfTheLastInitialisation) {
  TestApp first, second;
  GroupStore store;
  const StateStore* seen = nullptr;
  ASSERT_TRUE(store.register_group(build_group({.name = "probe",
                                                .handler =
                                                    [&](const AppHandle& app, Invocation&) {
                                                      seen = app.state;
                                                      return true;
                                                    }}),
                                   first.handle()));
  // The final pass swaps in the second app's handle, so the handler reads second.state.
  ASSERT_TRUE(store.initialise_all(second.handle()));
  Call call;
  call.run(store, "probe", "anything");
  EXPECT_EQ(seen, &second.state);
}

// Wraps every group's set-up to record the configuration entry it was given
// and how often it ran.
struct SetupLog {
  // Keyed by group name. Each vector holds one configuration entry per set-up run.
  std::map<std::string, std::vector<Json>> entries;

  // Replaces the set-up with a wrapper that records the entry and then runs the original, if there
  // is one. A group without a set-up is still recorded and succeeds. The wrapper captures this, so
  // the log must outlive the group's initialisations.
  CommandGroup watch(CommandGroup group) {
    GroupSetup inner = std::move(group.setup);
    group.setup = [this, name = group.name, inner](const AppHandle& app,
                                                   const Json& config) -> std::expected<void, std::string> {
      entries[name].push_back(config);
      return inner ? inner(app, config) : std::expected<void, std::string>{};
    };
    return group;
  }
};

// Both register_group and initialise_all initialise every group, yet each of the nine set-ups runs
// once. With no plugin entries configured, each receives null.
TEST(GroupStore, SetUpsRunOnceWithANullEntryAcrossRegistrationAndTheFinalPass) {
  TestApp app;
  GroupStore store;
  SetupLog log;
  for (auto& group : default_groups()) ASSERT_TRUE(store.register_group(log.watch(std::move(group)), app.handle()));
  ASSERT_TRUE(store.register_group(log.watch(channel_group()), app.handle()));
  ASSERT_TRUE(store.initialise_all(app.handle()));

  ASSERT_EQ(log.entries.size(), 9u);
  for (const auto& [name, entries] : log.entries) {
    ASSERT_EQ(entries.size(), 1u) << name;
    EXPECT_TRUE(entries[0].is_null()) << name;
  }
}

// Only the group named by the configured plugins entry receives it; "path" gets {"depth": 2} and
// "event", having none, gets null.
TEST(GroupStore, GivesAGroupItsOwnPluginConfigurationEntry) {
  TestApp app;
  app.config.plugins["path"] = {{"depth", 2}};
  GroupStore store;
  SetupLog log;
  ASSERT_TRUE(store.register_group(log.watch(build_group({.name = "path"})), app.handle()));
  ASSERT_TRUE(store.register_group(log.watch(build_group({.name = "event"})), app.handle()));
  EXPECT_EQ(log.entries["path"].at(0), (Json{{"depth", 2}}));
  EXPECT_TRUE(log.entries["event"].at(0).is_null());
}

// A set-up that counts its runs through runs and always fails with message.
CommandGroup failing(std::string name, std::string message, int* runs) {
  return build_group({.name = std::move(name),
                      .setup = [message, runs](const AppHandle&, const Json&) -> std::expected<void, std::string> {
                        ++*runs;
                        return std::unexpected(message);
                      }});
}

// A replacement whose set-up fails is not stored: the earlier "path" group and its script stay.
// The error's debug text quotes the name and the message, escaping the inner quotes.
TEST(GroupStore, AFailedRegistrationLeavesTheStoreUnchanged) {
  TestApp app;
  GroupStore store;
  int runs = 0;
  ASSERT_TRUE(store.register_group(scripted("path", "first"), app.handle()));
  auto result = store.register_group(failing("path", "no \"home\" folder", &runs), app.handle());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().debug_text(), R"(PluginInitialization("path", "no \"home\" folder"))");
  EXPECT_EQ(store.names(), std::vector<std::string>{"path"});
  EXPECT_EQ(sources(store), std::vector<std::string>{"first"});
}

// The first initialisation runs the set-up; the second only records the new handle. The group ends
// up holding second's state, and runs stays at 1.
TEST(CommandGroup, InitialisationRecordsTheHandleEachTimeAndRunsTheSetUpOnce) {
  TestApp first, second;
  int runs = 0;
  CommandGroup group = build_group({.name = "once",
                                    .setup = [&](const AppHandle&, const Json&) -> std::expected<void, std::string> {
                                      ++runs;
                                      return {};
                                    }});
  ASSERT_TRUE(initialise_group(group, first.handle(), nullptr));
  ASSERT_TRUE(initialise_group(group, second.handle(), nullptr));
  EXPECT_EQ(runs, 1);
  ASSERT_TRUE(group.app);
  EXPECT_EQ(group.app->state, &second.state);
}

// The failure is a PluginInitialization naming the group. A second initialisation then succeeds
// without running the set-up again, because the set-up is spent even though it failed.
TEST(CommandGroup, AFailedSetUpIsSpentAndNamesTheGroup) {
  TestApp app;
  int runs = 0;
  CommandGroup group = failing("resources", "no table", &runs);
  auto result = initialise_group(group, app.handle(), nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ShellError::Kind::PluginInitialization);
  EXPECT_EQ(result.error().debug_text(), R"(PluginInitialization("resources", "no table"))");
  EXPECT_TRUE(initialise_group(group, app.handle(), nullptr));
  EXPECT_EQ(runs, 1);
}

// A group with no hooks allows any navigation and ignores notifications.
TEST(CommandGroup, HooksDefaultToAllowingAndIgnoring) {
  CommandGroup group = build_group({.name = "quiet"});
  EXPECT_TRUE(group.allows_navigation("https://example.org/"));
  group.notify(kMenuActivatedEvent, "item");  // nothing to run, nothing breaks
}

// Only the exact names "core" and "norva" are reserved. Another case, a prefix, a suffix or the
// empty name builds normally.
TEST(CommandGroup, ANameThatOnlyLooksReservedIsAllowed) {
  for (const char* name : {"Core", "NORVA", "core:app", "norva_", ""}) {
    EXPECT_EQ(build_group({.name = name}).name, name);
  }
}

class ReservedName : public ::testing::TestWithParam<const char*> {};

// The pattern is a death-test regex, so the parentheses are escaped. For "core" it matches the
// text valid plugin: ReservedName("core").
TEST_P(ReservedName, BuildingAGroupIsFatal) {
  const std::string expected = std::string("valid plugin: ReservedName\\(\"") + GetParam() + "\"\\)";
  EXPECT_DEATH(build_group({.name = GetParam()}), expected);
}

// A group made without build_group skips its check, and register_group must still stop on the
// reserved name.
TEST_P(ReservedName, RegisteringAnUncheckedGroupIsFatal) {
  TestApp app;
  GroupStore store;
  CommandGroup group;
  group.name = GetParam();
  EXPECT_DEATH((void)store.register_group(std::move(group), app.handle()), "valid plugin: ReservedName");
}

// The name generator uses the parameter itself, so the instances are named after "core" and
// "norva".
INSTANTIATE_TEST_SUITE_P(Names, ReservedName, ::testing::Values("core", "norva"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
}  // namespace norva
