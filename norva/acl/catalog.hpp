#pragma once
// The permission catalogue: for each command group the permissions that allow
// or deny each of its commands, and the group's default set. Data only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norva/ipc/json.hpp"

namespace norva {

struct CommandLists {
  std::vector<std::string> allow;
  std::vector<std::string> deny;
  bool operator==(const CommandLists&) const = default;
};

struct ScopeLists {
  std::optional<std::vector<Json>> allow;
  std::optional<std::vector<Json>> deny;
  bool operator==(const ScopeLists&) const = default;
};

struct CommandPermission {
  std::optional<std::uint64_t> version;  // never 0 when present
  std::string identifier;
  std::optional<std::string> description;
  CommandLists commands;
  ScopeLists scope;
  std::optional<std::vector<std::uint8_t>> platforms;
  bool operator==(const CommandPermission&) const = default;
};

struct PermissionBundle {
  std::string identifier;
  std::string description;
  std::vector<std::string> permissions;  // stored order, not sorted
  bool operator==(const PermissionBundle&) const = default;
};

// std::map<std::string> orders keys by their bytes, shorter prefix first.
struct PermissionGroup {
  std::optional<PermissionBundle> default_permission;
  std::map<std::string, CommandPermission> permissions;
  std::map<std::string, PermissionBundle> permission_sets;
  std::optional<Json> global_scope_schema;

  // Inserts under the identifier; returns the permission it replaced.
  std::optional<CommandPermission> insert_permission(std::string identifier, CommandPermission permission);
};

class PermissionCatalog {
 public:
  // Inserts under the key; an existing key keeps its key string and takes the
  // new group, and the replaced group is returned.
  std::optional<PermissionGroup> insert(std::string key, PermissionGroup group);
  const PermissionGroup* find(std::string_view key) const;
  const std::map<std::string, PermissionGroup, std::less<>>& groups() const { return groups_; }
  std::size_t size() const { return groups_.size(); }

 private:
  std::map<std::string, PermissionGroup, std::less<>> groups_;
};

}  // namespace norva
