/*
 * Tests the permission catalog and the per-group permission map. insert returns the displaced
 * value when the key already exists and nothing otherwise, and a replacement keeps the stored key
 * node in place. find compares keys byte for byte, and iteration runs in byte order. Two helpers
 * build the smallest groups and command permissions the comparisons need.
 */
#include "norva/acl/catalog.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace norva {
namespace {

// Builds a group whose only content is a default bundle named "default" holding one permission
// entry.
PermissionGroup group_with_default(std::string entry) {
  return {.default_permission = PermissionBundle{"default", "", {std::move(entry)}}};
}

// Builds a permission with the given identifier that allows exactly one command.
CommandPermission allow(std::string identifier, std::string command) {
  return {.identifier = std::move(identifier), .commands = {.allow = {std::move(command)}}};
}

TEST(PermissionCatalog, InsertNewKeyReturnsNothingAndFindsIt) {
  PermissionCatalog catalog;
  EXPECT_FALSE(catalog.insert("core:app", group_with_default("allow-name")).has_value());
  ASSERT_EQ(catalog.size(), 1u);
  const PermissionGroup* found = catalog.find("core:app");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->default_permission->permissions, std::vector<std::string>{"allow-name"});
}

TEST(PermissionCatalog, InsertUnderExistingKeyReplacesAndReturnsThePrevious) {
  PermissionCatalog catalog;
  catalog.insert("core:app", group_with_default("allow-name"));
  catalog.insert("core:event", group_with_default("allow-emit"));
  // Address of the first key in iteration, which is "core:app" because it sorts before
  // "core:event". It is compared after the replacement to show the entry was updated in place
  // rather than erased and reinserted.
  const std::string* stored_key = &catalog.groups().begin()->first;

  std::optional<PermissionGroup> previous = catalog.insert("core:app", group_with_default("allow-version"));
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(previous->default_permission->permissions, std::vector<std::string>{"allow-name"});
  EXPECT_EQ(catalog.size(), 2u);
  EXPECT_EQ(catalog.find("core:app")->default_permission->permissions, std::vector<std::string>{"allow-version"});
  EXPECT_EQ(&catalog.groups().begin()->first, stored_key);  // same entry, key kept
}

TEST(PermissionCatalog, FindMatchesKeysByteForByte) {
  PermissionCatalog catalog;
  catalog.insert("core", {});
  catalog.insert("core:window", {});
  EXPECT_NE(catalog.find("core"), nullptr);
  EXPECT_NE(catalog.find("core:window"), nullptr);
  // Each miss differs from a stored key only by case, a trailing space, a trailing colon or a
  // missing letter. A prefix or case-folding lookup would therefore hit one of them.
  for (std::string_view miss : {"", "Core", "core ", "core:", "core:Window", "core:window ", "core:windo"}) {
    EXPECT_EQ(catalog.find(miss), nullptr) << '"' << miss << '"';
  }
}

TEST(PermissionCatalog, IteratesInByteOrderShorterPrefixFirst) {
  PermissionCatalog catalog;
  for (const char* key : {"core:window", "core:app", "core", "core:Z", "core:app:x"}) catalog.insert(key, {});
  std::vector<std::string> keys;
  for (const auto& [key, group] : catalog.groups()) keys.push_back(key);
  // 'Z' (0x5A) sorts before 'a' (0x61), and a key sorts before every longer key it prefixes. So
  // "core" comes first and "core:app" precedes "core:app:x".
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:Z", "core:app", "core:app:x", "core:window"}));
}

TEST(PermissionGroup, InsertPermissionReplacesAndReturnsThePrevious) {
  PermissionGroup group;
  EXPECT_FALSE(group.insert_permission("allow-new", allow("allow-new", "new")).has_value());
  // Kept to show the second insert below reuses the same node.
  const std::string* stored_key = &group.permissions.begin()->first;

  std::optional<CommandPermission> previous =
      group.insert_permission("allow-new", {.identifier = "allow-new", .commands = {.deny = {"new"}}});
  ASSERT_TRUE(previous.has_value());
  EXPECT_EQ(*previous, allow("allow-new", "new"));
  ASSERT_EQ(group.permissions.size(), 1u);
  // CommandLists compares as {allow, deny}: the replacement leaves allow empty and deny holding
  // "new".
  EXPECT_EQ(group.permissions.at("allow-new").commands, (CommandLists{{}, {"new"}}));
  EXPECT_EQ(&group.permissions.begin()->first, stored_key);
}

}  // namespace
}  // namespace norva
