/*
 * Builds the permission catalogue from the shell's command tables. "core" holds only the core
 * default set. Each table becomes a group named "core:" plus the table's group, whose default
 * permission lists the table's defaults and which holds an allow- and a deny- permission for each
 * command.
 */
#include "src/context/permissions.hpp"

#include <span>
#include <string_view>
#include <utility>

#include "norva/acl/command_tables.hpp"

namespace quillmarsh {
namespace {

// "allow-" + "set_title" -> "allow-set-title": the one command a permission governs.
std::string permission_identifier(std::string_view prefix, std::string_view command) {
  std::string id;
  id.reserve(prefix.size() + command.size());
  id.append(prefix);
  for (char c : command) id.push_back(c == '_' ? '-' : c);
  return id;
}

norva::PermissionBundle default_set(std::span<const std::string_view> entries) {
  return {"default", "", {entries.begin(), entries.end()}};
}

void insert_permissions(norva::PermissionGroup& group, std::span<const norva::CommandEntry> commands,
                        bool allow) {
  for (const norva::CommandEntry& command : commands) {
    norva::CommandPermission permission;
    permission.identifier = permission_identifier(allow ? "allow-" : "deny-", command.name);
    (allow ? permission.commands.allow : permission.commands.deny).emplace_back(command.name);
    // The key is copied before the move because it comes from the permission itself, and the
    // evaluation order of the two arguments is unspecified.
    std::string key = permission.identifier;
    group.insert_permission(std::move(key), std::move(permission));
  }
}

}  // namespace

norva::PermissionCatalog build_permission_catalog() {
  norva::PermissionCatalog catalog;
  catalog.insert("core", {.default_permission = default_set(norva::core_default_set())});
  for (const norva::CommandTable& table : norva::command_tables()) {
    norva::PermissionGroup group{.default_permission = default_set(table.defaults)};
    insert_permissions(group, table.commands, true);
    // A second pass over the same commands, so each command name yields both "allow-x" and
    // "deny-x".
    insert_permissions(group, table.commands, false);
    catalog.insert(std::string("core:").append(table.group), std::move(group));
  }
  return catalog;
}

}  // namespace quillmarsh
