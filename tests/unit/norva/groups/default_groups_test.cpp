/*
 * Checks that the default command groups, plus the channel group, answer exactly the commands
 * their command tables and catalogue fixtures mark as handled, decline everything else, and give
 * the right values for the app and path commands. The fixture registers every default group and
 * then the channel group against one TestApp, so each test starts from the same full store. Each
 * command runs through a Call, which catches the answer the group sends through its slot. Later
 * tests check the state the set-ups leave in the app's store, menu notifications reaching
 * channels, navigation, and the page scripts the groups render.
 */
#include "norva/groups/default_groups.hpp"

#include "norva/bridge/template.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "invocation_helper.hpp"
#include "norva/acl/command_tables.hpp"
#include "norva/bridge/events.hpp"
#include "norva/groups/path_resolver.hpp"
#include "tests/unit/support/fixtures.hpp"

namespace norva {
namespace {

using testing::Call;
using testing::TestApp;

class DefaultGroups : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp ends the set-up and skips the test body, so no test runs against a
  // half-filled store. The channel group is registered last, after every default group.
  void SetUp() override {
    for (auto& group : default_groups()) ASSERT_TRUE(store.register_group(std::move(group), app.handle()));
    ASSERT_TRUE(store.register_group(channel_group(), app.handle()));
  }

  // Runs one command with args as its body and expects it to be Handled with an answer. The reply
  // is packed as {"ok": ..., "value": ...} so a test compares status and body in one check. If no
  // answer arrived, it returns a null Json, so the caller's comparison fails instead of reading an
  // empty optional.
  Json answer(std::string_view group, std::string_view command, Json args = JsonObject()) {
    Call call(std::move(args));
    EXPECT_EQ(call.run(store, group, command), DispatchResult::Handled) << group << "|" << command;
    EXPECT_TRUE(call.answer->has_value());
    return call.answer->has_value() ? Json{{"ok", call.ok()}, {"value", call.json()}} : Json();
  }

  // Members are built in declaration order and destroyed in reverse, so the store goes before the
  // app whose state, config and product its recorded handles point at.
  TestApp app;
  GroupStore store;
};

// The commands a group really runs; every other handled command answers an error.
const std::set<std::string> kWithBodies = {
    "app|name",         "app|version",     "app|identifier",  "app|norva_version",
    "path|basename",    "path|dirname",    "path|extname",    "path|is_absolute",
    "path|join",        "path|normalize",
};

// Tables whose registered flag is false are skipped. An unhandled entry must be Declined with no
// answer. A handled entry must be Handled with an answer, and unless it appears in kWithBodies it
// must fail with the message naming the command. For example, a handled entry named "x" must
// answer "command x is not available in this build".
TEST_F(DefaultGroups, AnswerExactlyTheCommandsTheirTableMarksHandled) {
  for (const CommandTable& table : command_tables()) {
    if (!table.registered) continue;
    for (const CommandEntry& entry : table.commands) {
      SCOPED_TRACE(std::string(table.group) + "|" + std::string(entry.name));
      Call call;
      DispatchResult result = call.run(store, table.group, entry.name);
      if (!entry.handled) {
        EXPECT_EQ(result, DispatchResult::Declined);
        EXPECT_FALSE(call.answer->has_value());
        continue;
      }
      EXPECT_EQ(result, DispatchResult::Handled);
      ASSERT_TRUE(call.answer->has_value());
      // These commands have real bodies; their values are checked by the app and path tests below.
      if (kWithBodies.contains(std::string(table.group) + "|" + std::string(entry.name))) continue;
      EXPECT_FALSE(call.ok());
      EXPECT_EQ(call.json(), Json("command " + std::string(entry.name) + " is not available in this build"));
    }
  }
}

// Each group takes the commands its catalogue group names, except those it
// has no handler for, and no other name; "core:tray" has no group at all.
TEST_F(DefaultGroups, TakeTheCommandsOfTheirCatalogueGroup) {
  // The channel group is registered by SetUp but has no catalogue fixture, so it seeds the set of
  // names the store must end up holding.
  std::set<std::string> served = {std::string(kChannelGroupName)};
  for (const fixtures::GroupFixture& fixture : fixtures::group_fixtures()) {
    SCOPED_TRACE(fixture.group);
    // A fixture with no command group has no registered group at all, so each of its commands must
    // find no group. The group name loses its first five characters, so "core:tray" is looked up
    // as "tray".
    if (!fixture.command_group) {
      for (const std::string& command : fixture.commands) {
        Call call;
        EXPECT_EQ(call.run(store, fixture.group.substr(5), command), DispatchResult::NoGroup) << command;
      }
      continue;
    }
    const std::string& group = *fixture.command_group;
    served.insert(group);
    for (const std::string& command : fixture.commands) {
      Call call;
      // Commands listed in without_handler are named by the catalogue but still declined with no
      // answer; every other listed command must be handled and answered.
      const bool handled = !fixtures::contains(fixture.without_handler, command);
      EXPECT_EQ(call.run(store, group, command), handled ? DispatchResult::Handled : DispatchResult::Declined)
          << group << "|" << command;
      EXPECT_EQ(call.answer->has_value(), handled) << group << "|" << command;
    }
    // Names the shell knows from elsewhere but this group's catalogue entry
    // does not list.
    for (const CommandTable& table : command_tables()) {
      for (const CommandEntry& entry : table.commands) {
        if (fixtures::contains(fixture.commands, entry.name)) continue;
        Call call;
        EXPECT_EQ(call.run(store, group, entry.name), DispatchResult::Declined) << group << "|" << entry.name;
      }
    }
  }
  // The store must hold exactly the catalogue's groups plus the channel group, no more and no
  // fewer.
  const std::vector<std::string> names = store.names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), served);
}

// The empty name, an unknown name, a wrong case, a trailing space and a pipe-joined name are all
// declined by every group, so names are matched whole and exactly. A name with no group at all
// gives NoGroup rather than Declined.
TEST_F(DefaultGroups, DeclineNamesOutsideTheirTable) {
  for (const std::string& group : store.names()) {
    for (const char* command : {"", "no_such_command", "Name", "fetch ", "set_title|x"}) {
      SCOPED_TRACE(group + "|" + command);
      Call call;
      EXPECT_EQ(call.run(store, group, command), DispatchResult::Declined);
      EXPECT_FALSE(call.answer->has_value());
    }
  }
  Call tray;
  EXPECT_EQ(tray.run(store, "tray", "new"), DispatchResult::NoGroup);
}

// Name and version come from TestApp's ProductInfo, with major 1, minor 4 and patch 2 written as
// "1.4.2". The identifier comes from its configuration.
TEST_F(DefaultGroups, AppGroupTellsTheApplicationsIdentity) {
  EXPECT_EQ(answer("app", "name"), (Json{{"ok", true}, {"value", "Quillmarsh"}}));
  EXPECT_EQ(answer("app", "version"), (Json{{"ok", true}, {"value", "1.4.2"}}));
  EXPECT_EQ(answer("app", "identifier"), (Json{{"ok", true}, {"value", "team.quillmarsh.desktop"}}));
  EXPECT_EQ(answer("app", "norva_version"), (Json{{"ok", true}, {"value", "0.1.0"}}));
}

// A null ext behaves like a missing one. The join case concatenates to "/a/b/../c", which
// normalises to "/a/c", and an empty list gives ".". Normalising keeps the trailing slash.
TEST_F(DefaultGroups, PathGroupAnswersItsPathCommands) {
  struct Case {
    const char* command;
    Json args;
    Json value;
  };
  const Case cases[] = {
      {"basename", {{"path", "/a/b.txt"}}, "b.txt"},
      {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
      {"basename", {{"path", "/a/b.txt"}, {"ext", nullptr}}, "b.txt"},
      {"dirname", {{"path", "/a/b.txt"}}, "/a"},
      {"extname", {{"path", "/a/b.txt"}}, ".txt"},
      {"is_absolute", {{"path", "a/b"}}, false},
      {"is_absolute", {{"path", "/a"}}, true},
      {"join", {{"paths", {"/a", "b", "../c"}}}, "/a/c"},
      {"join", {{"paths", JsonArray()}}, "."},
      {"normalize", {{"path", "/a/./b/../c/"}}, "/a/c/"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(answer("path", c.command, c.args), (Json{{"ok", true}, {"value", c.value}}))
        << c.command << " " << norva::bridge::json_text(c.args);
  }
}

// A missing or wrongly typed argument, a non-object body or a byte body is still Handled with an
// answer, but a failed one whose body is a string. The ASSERTs stop at the first case that breaks
// this, so json() never reads a missing answer.
TEST_F(DefaultGroups, PathGroupRejectsBadArguments) {
  struct Case {
    const char* command;
    Body body;
  };
  const Case cases[] = {
      {"basename", Json(JsonObject())},
      {"basename", Json{{"path", 7}}},
      {"basename", Json{{"path", "a"}, {"ext", 1}}},
      {"dirname", Json(JsonArray{"/a"})},
      {"extname", Json("/a")},
      {"is_absolute", Bytes{'/', 'a'}},
      {"join", Json{{"paths", "/a"}}},
      {"join", Json{{"paths", {"/a", nullptr}}}},
      {"normalize", Json{{"path", nullptr}}},
  };
  for (const Case& c : cases) {
    Call call(c.body);
    ASSERT_EQ(call.run(store, "path", c.command), DispatchResult::Handled) << c.command;
    ASSERT_TRUE(call.answer->has_value());
    EXPECT_FALSE(call.ok()) << c.command;
    EXPECT_TRUE(call.json().is_string());
  }
}

// Registering the default groups ran their set-ups, which is where the PathResolver and the
// MenuChannels enter the app's state store.
TEST_F(DefaultGroups, SetUpsRecordTheirManagedState) {
  EXPECT_NE(app.state.get<PathResolver>(), nullptr);
  EXPECT_NE(app.state.get<MenuChannels>(), nullptr);
}

TEST_F(DefaultGroups, MenuActivationReachesTheRegisteredChannelOnly) {
  // The channel sends its end message when the fixture's state drops it,
  // after this body: the record must outlive the body.
  auto sent = std::make_shared<std::vector<std::string>>();
  // Channel 41 gets a sink that appends each script it is asked to send to the shared vector, so
  // the test can read what reached the page.
  auto channel = std::make_shared<bridge::Channel>(
      41, [sent](std::string script) { sent->push_back(std::move(script)); }, std::make_shared<ChannelDataQueue>());
  // The channel is filed under the item id "item-1" only.
  app.state.get<MenuChannels>()->set("item-1", channel);
  // This reference stays valid because sent keeps the vector alive even after the channel is
  // dropped.
  const std::vector<std::string>& scripts = *sent;

  // Neither the wrong item id under the menu event, nor the right id under another event name, may
  // send anything.
  store.notify(kMenuActivatedEvent, "item-2");
  store.notify("other", "item-1");
  EXPECT_TRUE(scripts.empty());

  // Only the menu-activated event with the matching id sends, exactly once. The script carries the
  // channel id 41 and the item id as a JSON-quoted string.
  store.notify(kMenuActivatedEvent, "item-1");
  ASSERT_EQ(scripts.size(), 1u);
  EXPECT_NE(scripts[0].find("41"), std::string::npos);
  EXPECT_NE(scripts[0].find("\"item-1\""), std::string::npos);
}

// No registered group vetoes a navigation, so any URL on any host passes.
TEST_F(DefaultGroups, EveryNavigationIsAllowed) {
  EXPECT_TRUE(store.allows_navigation("https://app.quillmarsh.team/"));
  EXPECT_TRUE(store.allows_navigation("https://elsewhere.example/"));
}

// This test builds its own store without the channel group, so the four scripts come from the
// default groups alone. They arrive in registration order: path, event, window, webview. Each must
// be main-frame only and contain no template placeholder left unfilled.
TEST(GroupScripts, RenderedWithTheirValuesAndNoPlaceholdersLeft) {
  GroupStore store;
  TestApp app;
  for (auto& group : default_groups()) ASSERT_TRUE(store.register_group(std::move(group), app.handle()));
  std::vector<GroupScript> scripts = store.scripts();
  ASSERT_EQ(scripts.size(), 4u);
  for (const GroupScript& s : scripts) {
    EXPECT_TRUE(s.main_frame_only);
    EXPECT_EQ(s.source.find("__TEMPLATE_"), std::string::npos);
    EXPECT_EQ(s.source.find("__RAW_"), std::string::npos);
  }
  // The path script embeds its separator "/" and delimiter ":" as JSON strings parsed in the page,
  // and defines the path plugin on the internals object.
  const std::string& path = scripts[0].source;
  EXPECT_NE(path.find(R"(JSON.parse('"/"'))"), std::string::npos);
  EXPECT_NE(path.find(R"(JSON.parse('":"'))"), std::string::npos);
  EXPECT_NE(path.find("Object.defineProperty(window.__NORVA_INTERNALS__.plugins, 'path'"), std::string::npos);

  // The event script defines its internals object and a listener wrapper keyed by event and event
  // id, and it refers to the listeners object by the bridge's shared name.
  const std::string& event = scripts[1].source;
  EXPECT_NE(event.find("__NORVA_EVENT_PLUGIN_INTERNALS__"), std::string::npos);
  EXPECT_NE(event.find("(event, eventId) => (function () {"), std::string::npos);
  EXPECT_NE(event.find("window['" + std::string(bridge::kListenersObjectName) + "']"), std::string::npos);

  // The window script has a platform string and the drag-region attribute filled in. The webview
  // script replaces window.print.
  EXPECT_NE(scripts[2].source.find(R"(JSON.parse('"macos"'))"), std::string::npos);
  EXPECT_NE(scripts[2].source.find("'data-norva-drag-region'"), std::string::npos);
  EXPECT_NE(scripts[3].source.find("window.print = function"), std::string::npos);
}

}  // namespace
}  // namespace norva
