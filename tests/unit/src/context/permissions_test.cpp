/*
 * Tests the permission catalogue from build_permission_catalog against a table of counts and end
 * identifiers written here and against hand-typed per-group fixtures. Some tests use a catalogue
 * built directly; others use the one carried by the application context's access authority. Both
 * are built once on first use and shared, except the last test, which builds its own copy so it
 * can replace a group without disturbing the others. Group and permission order matter throughout:
 * tests compare iteration order, first and last entries and direct neighbours, not just
 * membership.
 */
#include "src/context/permissions.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "src/context/context.hpp"
#include "tests/unit/support/fixtures.hpp"

namespace quillmarsh {
namespace {

using Strings = std::vector<std::string>;

// Built once on first use and shared by every test that reads it; nothing here changes it.
const norva::PermissionCatalog& catalog() {
  static const norva::PermissionCatalog built = build_permission_catalog();
  return built;
}

// Throws on an unknown key so a missing group fails the test with its name, instead of
// dereferencing null.
const norva::PermissionGroup& group(std::string_view key) {
  const norva::PermissionGroup* g = catalog().find(key);
  if (!g) throw std::runtime_error("no group " + std::string(key));
  return *g;
}

// The ends of each group in catalogue order, as the groups' descriptions
// give them; the full lists are in the fixtures.
struct GroupCase {
  std::string_view key;
  // Number of permissions the group must hold; first and last are its first and last identifiers
  // in iteration order, left empty where the count is 0.
  std::size_t permissions;
  std::string_view first, last;
};

// The counts sum to 326 (0+30+8+10+44+16+2+24+36+156), which HoldsTheTenGroupsInCatalogueOrder
// checks as the catalogue's total.
const GroupCase group_cases[] = {
    {"core", 0, "", ""},
    {"core:app", 30, "allow-app-hide", "deny-version"},
    {"core:event", 8, "allow-emit", "deny-unlisten"},
    {"core:image", 10, "allow-from-bytes", "deny-size"},
    {"core:menu", 44, "allow-append", "deny-text"},
    {"core:path", 16, "allow-basename", "deny-resolve-directory"},
    {"core:resources", 2, "allow-close", "deny-close"},
    {"core:tray", 24, "allow-get-by-id", "deny-set-visible"},
    {"core:webview", 36, "allow-clear-all-browsing-data", "deny-webview-size"},
    {"core:window", 156, "allow-activity-name", "deny-unminimize"},
};

// A context built once and separately from the standalone catalogue, so these tests check what the
// context actually carries.
const norva::PermissionCatalog& context_catalog() {
  static const std::optional<norva::ApplicationContext> context = [] {
    std::optional<norva::ApplicationContext> out;
    make_application_context(out, norva::AssetTable{});
    return out;
  }();
  return context->authority.catalog;
}

// The fixtures are typed by hand: they must at least agree with their own
// table of counts and keep the catalogue's byte order.
TEST(PermissionFixtures, AgreeWithTheTableOfGroups) {
  std::size_t commands = 0, permissions = 0;
  const boost::json::value table = fixtures::load("permissions/catalogue.json");
  for (const fixtures::CatalogueRow& row : fixtures::catalogue_rows()) {
    SCOPED_TRACE(row.group);
    const fixtures::GroupFixture g = fixtures::group_fixture(row.group);
    EXPECT_EQ(g.group, row.group);
    EXPECT_EQ(g.commands.size(), row.commands);
    // Each command yields one allow and one deny permission, so a row's permissions must be twice
    // its commands.
    EXPECT_EQ(row.permissions, 2 * row.commands);
    EXPECT_EQ(g.default_set.size(), row.default_entries);
    // adjacent_find with greater_equal finds the first pair where an entry is not below the next;
    // finding none means the commands are strictly ascending, with no duplicates.
    EXPECT_EQ(std::ranges::adjacent_find(g.commands, std::ranges::greater_equal{}), g.commands.end())
        << "commands not in strict byte order";
    // Commands listed as lacking a handler must still be commands of the same group.
    for (const std::string& c : g.without_handler) EXPECT_TRUE(fixtures::contains(g.commands, c)) << c;
    commands += row.commands;
    permissions += row.permissions;
  }
  EXPECT_EQ(commands, fixtures::as<std::size_t>(table.at("all commands")));
  EXPECT_EQ(permissions, fixtures::as<std::size_t>(table.at("all permissions")));
}

TEST(PermissionCatalog, TheContextCarriesTheGroupsOfTheFixtures) {
  std::vector<std::string> keys, expected;
  // Keys are collected in the catalogue's iteration order, so both the set of groups and their
  // order must match the fixture rows.
  for (const auto& [key, g] : context_catalog().groups()) keys.push_back(key);
  for (const fixtures::CatalogueRow& row : fixtures::catalogue_rows()) expected.push_back(row.group);
  EXPECT_EQ(keys, expected);
}

// Every command of a group yields its "allow-" permission, then (after all
// of those) its "deny-" one, each governing that command alone.
TEST(PermissionCatalog, EachGroupHoldsThePermissionsOfItsFixtureCommands) {
  for (const fixtures::GroupFixture& fixture : fixtures::group_fixtures()) {
    SCOPED_TRACE(fixture.group);
    const norva::PermissionGroup* g = context_catalog().find(fixture.group);
    ASSERT_NE(g, nullptr);
    std::vector<std::pair<std::string, norva::CommandLists>> expected, built;
    for (const std::string& c : fixture.commands) {
      // All allow entries come first in fixture command order, then all deny entries, each listing
      // only its command on the allowed or denied side.
      expected.emplace_back(fixtures::permission_id("allow-", c), norva::CommandLists{{c}, {}});
    }
    for (const std::string& c : fixture.commands) {
      expected.emplace_back(fixtures::permission_id("deny-", c), norva::CommandLists{{}, {c}});
    }
    // Built is taken in the group's own iteration order, so a wrong order fails as surely as a
    // wrong entry.
    for (const auto& [id, p] : g->permissions) built.emplace_back(id, p.commands);
    EXPECT_EQ(built, expected);
  }
}

TEST(PermissionCatalog, EachGroupHasTheDefaultSetOfItsFixture) {
  for (const fixtures::GroupFixture& fixture : fixtures::group_fixtures()) {
    SCOPED_TRACE(fixture.group);
    const norva::PermissionGroup* g = context_catalog().find(fixture.group);
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->default_permission.has_value());
    // The default bundle must be named "default", with an empty second field and exactly the
    // fixture's entries in the same order.
    EXPECT_EQ(*g->default_permission, (norva::PermissionBundle{"default", "", fixture.default_set}));
  }
}

TEST(PermissionCatalog, HoldsTheTenGroupsInCatalogueOrder) {
  std::vector<std::string_view> keys;
  std::size_t permissions = 0;
  for (const auto& [key, g] : catalog().groups()) {
    keys.push_back(key);
    permissions += g.permissions.size();
  }
  std::vector<std::string_view> expected;
  for (const GroupCase& c : group_cases) expected.push_back(c.key);
  EXPECT_EQ(keys, expected);
  EXPECT_EQ(permissions, 326u);
}

TEST(PermissionCatalog, EachGroupHasItsCountAndEnds) {
  for (const GroupCase& c : group_cases) {
    SCOPED_TRACE(c.key);
    const norva::PermissionGroup& g = group(c.key);
    // ASSERT, because begin and rbegin below are only meaningful once the count is known to be
    // right; the group with no permissions skips the end checks.
    ASSERT_EQ(g.permissions.size(), c.permissions);
    if (c.permissions > 0) {
      EXPECT_EQ(g.permissions.begin()->first, c.first);
      EXPECT_EQ(g.permissions.rbegin()->first, c.last);
    }
    ASSERT_TRUE(g.default_permission.has_value());
    // No group here carries permission sets or a global scope schema.
    EXPECT_TRUE(g.permission_sets.empty());
    EXPECT_FALSE(g.global_scope_schema.has_value());
  }
}

// Every permission governs exactly one command, read back from its identifier.
TEST(PermissionCatalog, EveryPermissionFollowsTheNamingRule) {
  for (const auto& [key, g] : catalog().groups()) {
    SCOPED_TRACE(key);
    std::set<std::string> allowed, denied;
    bool seen_deny = false;
    for (const auto& [id, p] : g.permissions) {
      SCOPED_TRACE(id);
      EXPECT_EQ(p.identifier, id);
      // The permissions carry no version, description, scopes or platform list, only their command
      // lists.
      EXPECT_FALSE(p.version || p.description || p.scope.allow || p.scope.deny || p.platforms);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-"));
      // Once a deny entry is seen, an allow directly after it fails; seen_deny tracks only the
      // previous entry's kind.
      EXPECT_FALSE(allow && seen_deny) << "allow- after deny-";
      seen_deny = !allow;
      // Strips the six-character "allow-" or five-character "deny-" prefix, then turns hyphens
      // into underscores: "deny-emit-to" gives "emit_to".
      std::string command = id.substr(allow ? 6 : 5);
      std::ranges::replace(command, '-', '_');
      const norva::CommandLists expected = allow ? norva::CommandLists{{command}, {}} : norva::CommandLists{{}, {command}};
      EXPECT_EQ(p.commands, expected);
      (allow ? allowed : denied).insert(command);
    }
    // Every command must have both an allow and a deny permission in the same group.
    EXPECT_EQ(allowed, denied);
  }
}

TEST(PermissionCatalog, DefaultSetsNameAllowPermissionsOfTheirOwnGroup) {
  for (const auto& [key, g] : catalog().groups()) {
    // The "core" group is skipped here, as its default set names other groups' defaults, checked
    // below.
    if (key == "core") continue;
    SCOPED_TRACE(key);
    const Strings& entries = g.default_permission->permissions;
    // A set of the entries of the same size means the default set has no duplicates.
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(), entries.size());
    for (const std::string& id : entries) {
      EXPECT_TRUE(id.starts_with("allow-")) << id;
      EXPECT_TRUE(g.permissions.contains(id)) << id;
    }
  }
  std::set<std::string> others;
  for (const auto& [key, g] : catalog().groups()) {
    // For example "core:app" contributes "core:app:default".
    if (key != "core") others.insert(key + ":default");
  }
  const Strings& core = group("core").default_permission->permissions;
  // Core's default set must be exactly the defaults of every other group, compared as sets so
  // order is free.
  EXPECT_EQ(std::set<std::string>(core.begin(), core.end()), others);
}

TEST(PermissionCatalog, SampleListsAndNeighbours) {
  struct Sample {
    std::string_view key, id;
    norva::CommandLists commands;
  };
  const Sample samples[] = {
      {"core:event", "allow-emit-to", {{"emit_to"}, {}}},
      {"core:event", "deny-emit-to", {{}, {"emit_to"}}},
      {"core:app", "allow-norva-version", {{"norva_version"}, {}}},
      {"core:app", "deny-fetch-data-store-identifiers", {{}, {"fetch_data_store_identifiers"}}},
      {"core:menu", "allow-set-as-help-menu-for-nsapp", {{"set_as_help_menu_for_nsapp"}, {}}},
      {"core:menu", "deny-remove-at", {{}, {"remove_at"}}},
      {"core:tray", "allow-set-icon-with-as-template", {{"set_icon_with_as_template"}, {}}},
      {"core:tray", "allow-set-icon", {{"set_icon"}, {}}},
      {"core:webview", "deny-internal-toggle-devtools", {{}, {"internal_toggle_devtools"}}},
      {"core:window", "allow-set-focus", {{"set_focus"}, {}}},
      {"core:window", "deny-set-overlay-icon", {{}, {"set_overlay_icon"}}},
  };
  for (const Sample& s : samples) {
    SCOPED_TRACE(std::string(s.key) + " " + std::string(s.id));
    auto it = group(s.key).permissions.find(std::string(s.id));
    ASSERT_NE(it, group(s.key).permissions.end());
    EXPECT_EQ(it->second.commands, s.commands);
  }

  // Pairs that stand directly one after the other in catalogue order.
  const std::string_view neighbours[][3] = {
      {"core:menu", "allow-remove", "allow-remove-at"},
      {"core:menu", "allow-set-as-window-menu", "allow-set-as-windows-menu-for-nsapp"},
      {"core:path", "allow-resolve", "allow-resolve-directory"},
      {"core:window", "allow-set-size", "allow-set-size-constraints"},
      {"core:window", "allow-is-maximizable", "allow-is-maximized"},
      {"core:window", "allow-unminimize", "deny-activity-name"},
  };
  for (const auto& [key, before, after] : neighbours) {
    auto it = group(key).permissions.find(std::string(before));
    ASSERT_NE(it, group(key).permissions.end()) << before;
    // Steps once past the found entry, so "after" must follow "before" directly with nothing
    // between them.
    ASSERT_NE(++it, group(key).permissions.end()) << before;
    EXPECT_EQ(it->first, after) << key;
  }
  // 78 is half of core:window's 156 entries, so its first deny entry sits right after all 78 allow
  // entries.
  EXPECT_EQ(std::distance(group("core:window").permissions.begin(),
                          group("core:window").permissions.find("deny-activity-name")),
            78);
}

TEST(PermissionCatalog, LookupsMatchExactly) {
  // Group keys match exactly: case, trailing spaces, an empty key, a bare prefix and a three-part
  // key all miss.
  for (std::string_view miss : {"", "Core", "core ", "core:", "Core:app", "core:app ", "core:App", "core:tray:default",
                                "window", "core:windows"}) {
    EXPECT_EQ(catalog().find(miss), nullptr) << '"' << miss << '"';
  }
  const auto& window = group("core:window").permissions;
  // Identifiers also match exactly; the underscore spelling of a command is not accepted as its
  // identifier.
  for (const char* miss : {"Allow-set-focus", "allow-set-focus ", "allow-set-focu", "allow-set_focus", "set-focus"}) {
    EXPECT_FALSE(window.contains(miss)) << '"' << miss << '"';
  }
}

// The same identifier names different permissions in different groups.
TEST(PermissionCatalog, SharedIdentifiersNeedTheirGroupKey) {
  struct Shared {
    std::string_view id;
    std::set<std::string_view> groups;
  };
  const Shared shared[] = {
      {"allow-new", {"core:image", "core:menu", "core:tray"}},
      {"allow-close", {"core:resources", "core:window"}},
      {"allow-set-icon", {"core:menu", "core:tray", "core:window"}},
      {"allow-is-enabled", {"core:menu", "core:window"}},
      {"allow-set-title", {"core:tray", "core:window"}},
  };
  for (const Shared& s : shared) {
    std::set<std::string_view> holders;
    for (const auto& [key, g] : catalog().groups()) {
      // Each group is asked on its own, so the holders show every group that uses the identifier.
      if (g.permissions.contains(std::string(s.id))) holders.insert(key);
    }
    EXPECT_EQ(holders, s.groups) << s.id;
  }
}

TEST(PermissionCatalogBuild, ReplacingAGroupHandsTheOldOneBack) {
  norva::PermissionCatalog catalog = build_permission_catalog();
  // Inserting under an existing key replaces the group and returns the one it held, here core:app
  // with its 30 permissions.
  std::optional<norva::PermissionGroup> old = catalog.insert("core:app", {});
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->permissions.size(), 30u);
  // Still 10 groups, since the key was replaced rather than added.
  EXPECT_EQ(catalog.size(), 10u);
  EXPECT_TRUE(catalog.find("core:app")->permissions.empty());
}

}  // namespace
}  // namespace quillmarsh
