/*
 * Checks the static command tables: how many there are, their order, and each group's command and
 * default counts. It also checks the spelling of command names and that every default permission
 * names a command of its own table. Further tests pin the exact set of commands without a handler,
 * exact-match lookup of tables and commands, and the order of the core default set. The counts are
 * fixed numbers, so adding or removing a command means updating them here.
 */
#include "norva/acl/command_tables.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace norva {
namespace {

TEST(CommandTables, NineTablesInCatalogueOrder) {
  struct Expected {
    std::string_view group;
    bool registered;
    std::size_t commands;
    std::size_t defaults;
  };
  // Per group: whether it is registered, its command count and its default count. Tray is the one
  // unregistered group. The command counts add up as 15+4+5+22+8+1+12+18+78 = 163, the total
  // checked below.
  constexpr Expected expected[] = {
      {"app", true, 15, 8},     {"event", true, 4, 4},      {"image", true, 5, 5},
      {"menu", true, 22, 22},   {"path", true, 8, 8},       {"resources", true, 1, 1},
      {"tray", false, 12, 12},  {"webview", true, 18, 4},   {"window", true, 78, 28},
  };
  auto tables = command_tables();
  ASSERT_EQ(tables.size(), std::size(expected));
  std::size_t total = 0;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // Tags any failure inside the loop with the group name, so the failing table is named.
    SCOPED_TRACE(expected[i].group);
    EXPECT_EQ(tables[i].group, expected[i].group);
    EXPECT_EQ(tables[i].registered, expected[i].registered);
    EXPECT_EQ(tables[i].commands.size(), expected[i].commands);
    EXPECT_EQ(tables[i].defaults.size(), expected[i].defaults);
    total += tables[i].commands.size();
  }
  EXPECT_EQ(total, 163u);
}

// Permission identifiers are derived from these names by swapping '_' for '-',
// which is only reversible for lower-case letters and underscores.
TEST(CommandTables, NamesAreSnakeCase) {
  for (const CommandTable& table : command_tables()) {
    SCOPED_TRACE(table.group);
    for (const CommandEntry& command : table.commands) {
      EXPECT_FALSE(command.name.empty());
      // Only 'a'–'z' and '_' pass, so digits, upper-case letters or '-' in a name fail here.
      EXPECT_TRUE(std::ranges::all_of(command.name, [](char c) { return (c >= 'a' && c <= 'z') || c == '_'; }))
          << command.name;
    }
  }
}

TEST(CommandTables, DefaultsAllowCommandsOfTheirOwnTableOnce) {
  for (const CommandTable& table : command_tables()) {
    SCOPED_TRACE(table.group);
    std::set<std::string_view> seen;
    for (std::string_view id : table.defaults) {
      // The second member of insert's result is false when the identifier was already in the set.
      EXPECT_TRUE(seen.insert(id).second) << id << " listed twice";
      ASSERT_TRUE(id.starts_with("allow-")) << id;
      // Reverses the derivation. For example, "allow-set-focus" loses its six-character "allow-"
      // prefix, giving "set-focus", and then each '-' becomes '_', giving "set_focus".
      std::string command(id.substr(6));
      std::ranges::replace(command, '-', '_');
      EXPECT_NE(find_command(table, command), nullptr) << id;
    }
  }
}

TEST(CommandTables, OnlyTheseCommandsLackAHandler) {
  std::set<std::pair<std::string_view, std::string_view>> unhandled;
  for (const CommandTable& table : command_tables()) {
    for (const CommandEntry& command : table.commands) {
      // Collects (group, name) pairs, so the comparison below ignores iteration order and reports
      // exactly which pairs differ.
      if (!command.handled) unhandled.emplace(table.group, command.name);
    }
  }
  // 2 app, 1 webview, 3 window and 12 tray commands, which covers all 12 tray commands.
  std::set<std::pair<std::string_view, std::string_view>> expected = {
      {"app", "register_listener"}, {"app", "remove_listener"},   {"webview", "internal_toggle_devtools"},
      {"window", "activity_name"},  {"window", "scene_identifier"}, {"window", "set_overlay_icon"},
      {"tray", "get_by_id"},        {"tray", "new"},                {"tray", "remove_by_id"},
      {"tray", "set_icon"},         {"tray", "set_icon_as_template"}, {"tray", "set_icon_with_as_template"},
      {"tray", "set_menu"},         {"tray", "set_show_menu_on_left_click"}, {"tray", "set_temp_dir_path"},
      {"tray", "set_title"},        {"tray", "set_tooltip"},        {"tray", "set_visible"},
  };
  EXPECT_EQ(unhandled, expected);
  // The size check backs up the set equality with an explicit count of 18.
  EXPECT_EQ(unhandled.size(), 18u);
}

TEST(CommandTables, FindTableMatchesTheGroupNameExactly) {
  for (std::string_view group : {"app", "resources", "tray", "window"}) {
    const CommandTable* table = find_command_table(group);
    ASSERT_NE(table, nullptr) << group;
    EXPECT_EQ(table->group, group);
  }
  // Misses include the empty name, "core"-prefixed forms, case and trailing-space variants, a
  // plural and an unrelated name. None of them may resolve.
  for (std::string_view miss : {"", "core", "core:app", "App", "app ", "windows", "__NORVA_CHANNEL__"}) {
    EXPECT_EQ(find_command_table(miss), nullptr) << '"' << miss << '"';
  }
}

TEST(CommandTables, FindCommandMatchesTheNameExactly) {
  const CommandTable& window = *find_command_table("window");
  struct Case {
    std::string_view name;
    bool found;
  };
  // "set_focus" and "set_focusable" are both found separately, while the truncated "set_focu" is
  // not, so lookup is not by prefix. Case, a trailing space and '-' in place of '_' also fail.
  constexpr Case cases[] = {
      {"activity_name", true}, {"unminimize", true},  {"set_focus", true},   {"set_focusable", true},
      {"set_focu", false},     {"Set_focus", false},  {"set_focus ", false}, {"", false},
      {"zzz", false},          {"set-focus", false},
  };
  for (const Case& c : cases) {
    const CommandEntry* entry = find_command(window, c.name);
    EXPECT_EQ(entry != nullptr, c.found) << '"' << c.name << '"';
    if (entry) {
      EXPECT_EQ(entry->name, c.name);
    }
  }
  // A command without a handler is still found; only its handled flag tells it apart.
  EXPECT_FALSE(find_command(window, "set_overlay_icon")->handled);
  EXPECT_TRUE(find_command(window, "set_title")->handled);
}

TEST(CommandTables, CoreDefaultSetNamesTheNineGroupsInStoredOrder) {
  // The stored order differs from table order (path first, tray last). Each entry has the form
  // core:<group>:default.
  constexpr std::string_view expected[] = {
      "core:path:default", "core:event:default", "core:window:default",
      "core:webview:default", "core:app:default", "core:image:default",
      "core:resources:default", "core:menu:default", "core:tray:default",
  };
  EXPECT_TRUE(std::ranges::equal(core_default_set(), expected));
}

}  // namespace
}  // namespace norva
