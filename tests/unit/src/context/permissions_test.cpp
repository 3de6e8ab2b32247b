#include "src/context/permissions.hpp"

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quillmarsh {
namespace {

using Strings = std::vector<std::string>;

const norva::PermissionCatalog& catalog() {
  static const norva::PermissionCatalog built = build_permission_catalog();
  return built;
}

const norva::PermissionGroup& group(std::string_view key) {
  const norva::PermissionGroup* g = catalog().find(key);
  if (!g) throw std::runtime_error("no group " + std::string(key));
  return *g;
}

struct GroupCase {
  std::string_view key;
  std::size_t permissions;
  std::string_view first, last;
  Strings defaults;  // stored order
};

const GroupCase group_cases[] = {
    {"core", 0, "", "",
     {"core:path:default", "core:event:default", "core:window:default", "core:webview:default", "core:app:default",
      "core:image:default", "core:resources:default", "core:menu:default", "core:tray:default"}},
    {"core:app", 30, "allow-app-hide", "deny-version",
     {"allow-version", "allow-name", "allow-norva-version", "allow-identifier", "allow-bundle-type",
      "allow-register-listener", "allow-remove-listener", "allow-supports-multiple-windows"}},
    {"core:event", 8, "allow-emit", "deny-unlisten", {"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}},
    {"core:image", 10, "allow-from-bytes", "deny-size",
     {"allow-new", "allow-from-bytes", "allow-from-path", "allow-rgba", "allow-size"}},
    {"core:menu", 44, "allow-append", "deny-text",
     {"allow-new", "allow-append", "allow-prepend", "allow-insert", "allow-remove", "allow-remove-at", "allow-items",
      "allow-get", "allow-popup", "allow-create-default", "allow-set-as-app-menu", "allow-set-as-window-menu",
      "allow-text", "allow-set-text", "allow-is-enabled", "allow-set-enabled", "allow-set-accelerator",
      "allow-set-as-windows-menu-for-nsapp", "allow-set-as-help-menu-for-nsapp", "allow-is-checked",
      "allow-set-checked", "allow-set-icon"}},
    {"core:path", 16, "allow-basename", "deny-resolve-directory",
     {"allow-resolve-directory", "allow-resolve", "allow-normalize", "allow-join", "allow-dirname", "allow-extname",
      "allow-basename", "allow-is-absolute"}},
    {"core:resources", 2, "allow-close", "deny-close", {"allow-close"}},
    {"core:tray", 24, "allow-get-by-id", "deny-set-visible",
     {"allow-new", "allow-get-by-id", "allow-remove-by-id", "allow-set-icon", "allow-set-menu", "allow-set-tooltip",
      "allow-set-title", "allow-set-visible", "allow-set-temp-dir-path", "allow-set-icon-as-template",
      "allow-set-icon-with-as-template", "allow-set-show-menu-on-left-click"}},
    {"core:webview", 36, "allow-clear-all-browsing-data", "deny-webview-size",
     {"allow-get-all-webviews", "allow-webview-position", "allow-webview-size", "allow-internal-toggle-devtools"}},
    {"core:window", 156, "allow-activity-name", "deny-unminimize",
     {"allow-get-all-windows", "allow-scale-factor", "allow-inner-position", "allow-outer-position",
      "allow-inner-size", "allow-outer-size", "allow-is-fullscreen", "allow-is-minimized", "allow-is-maximized",
      "allow-is-focused", "allow-is-decorated", "allow-is-resizable", "allow-is-maximizable", "allow-is-minimizable",
      "allow-is-closable", "allow-is-visible", "allow-is-enabled", "allow-title", "allow-current-monitor",
      "allow-primary-monitor", "allow-monitor-from-point", "allow-available-monitors", "allow-cursor-position",
      "allow-theme", "allow-is-always-on-top", "allow-activity-name", "allow-scene-identifier",
      "allow-internal-toggle-maximize"}},
};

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

TEST(PermissionCatalog, EachGroupHasItsCountEndsAndDefaultSet) {
  for (const GroupCase& c : group_cases) {
    SCOPED_TRACE(c.key);
    const norva::PermissionGroup& g = group(c.key);
    ASSERT_EQ(g.permissions.size(), c.permissions);
    if (c.permissions > 0) {
      EXPECT_EQ(g.permissions.begin()->first, c.first);
      EXPECT_EQ(g.permissions.rbegin()->first, c.last);
    }
    ASSERT_TRUE(g.default_permission.has_value());
    EXPECT_EQ(g.default_permission->identifier, "default");
    EXPECT_EQ(g.default_permission->description, "");
    EXPECT_EQ(g.default_permission->permissions, c.defaults);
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
      EXPECT_FALSE(p.version || p.description || p.scope.allow || p.scope.deny || p.platforms);
      const bool allow = id.starts_with("allow-");
      ASSERT_TRUE(allow || id.starts_with("deny-"));
      EXPECT_FALSE(allow && seen_deny) << "allow- after deny-";
      seen_deny = !allow;
      std::string command = id.substr(allow ? 6 : 5);
      std::ranges::replace(command, '-', '_');
      const norva::CommandLists expected = allow ? norva::CommandLists{{command}, {}} : norva::CommandLists{{}, {command}};
      EXPECT_EQ(p.commands, expected);
      (allow ? allowed : denied).insert(command);
    }
    EXPECT_EQ(allowed, denied);
  }
}

TEST(PermissionCatalog, DefaultSetsNameAllowPermissionsOfTheirOwnGroup) {
  for (const auto& [key, g] : catalog().groups()) {
    if (key == "core") continue;
    SCOPED_TRACE(key);
    const Strings& entries = g.default_permission->permissions;
    EXPECT_EQ(std::set<std::string>(entries.begin(), entries.end()).size(), entries.size());
    for (const std::string& id : entries) {
      EXPECT_TRUE(id.starts_with("allow-")) << id;
      EXPECT_TRUE(g.permissions.contains(id)) << id;
    }
  }
  std::set<std::string> others;
  for (const auto& [key, g] : catalog().groups()) {
    if (key != "core") others.insert(key + ":default");
  }
  const Strings& core = group("core").default_permission->permissions;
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
    ASSERT_NE(++it, group(key).permissions.end()) << before;
    EXPECT_EQ(it->first, after) << key;
  }
  EXPECT_EQ(std::distance(group("core:window").permissions.begin(),
                          group("core:window").permissions.find("deny-activity-name")),
            78);
}

TEST(PermissionCatalog, LookupsMatchExactly) {
  for (std::string_view miss : {"", "Core", "core ", "core:", "Core:app", "core:app ", "core:App", "core:tray:default",
                                "window", "core:windows"}) {
    EXPECT_EQ(catalog().find(miss), nullptr) << '"' << miss << '"';
  }
  const auto& window = group("core:window").permissions;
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
      if (g.permissions.contains(std::string(s.id))) holders.insert(key);
    }
    EXPECT_EQ(holders, s.groups) << s.id;
  }
}

TEST(PermissionCatalogBuild, ReplacingAGroupHandsTheOldOneBack) {
  norva::PermissionCatalog catalog = build_permission_catalog();
  std::optional<norva::PermissionGroup> old = catalog.insert("core:app", {});
  ASSERT_TRUE(old.has_value());
  EXPECT_EQ(old->permissions.size(), 30u);
  EXPECT_EQ(catalog.size(), 10u);
  EXPECT_TRUE(catalog.find("core:app")->permissions.empty());
}

}  // namespace
}  // namespace quillmarsh
