#include "norva/acl/catalog.hpp"

#include <utility>

namespace norva {
namespace {

// try_emplace leaves its arguments untouched when the key exists, so the
// stored key string stays and the value can still be swapped in.
template <class Map, class Value>
std::optional<Value> insert_or_replace(Map& map, std::string key, Value value) {
  auto [it, inserted] = map.try_emplace(std::move(key), std::move(value));
  if (inserted) return std::nullopt;
  std::optional<Value> previous{std::move(it->second)};
  it->second = std::move(value);
  return previous;
}

}  // namespace

std::optional<CommandPermission> PermissionGroup::insert_permission(std::string identifier,
                                                                    CommandPermission permission) {
  return insert_or_replace(permissions, std::move(identifier), std::move(permission));
}

std::optional<PermissionGroup> PermissionCatalog::insert(std::string key, PermissionGroup group) {
  return insert_or_replace(groups_, std::move(key), std::move(group));
}

const PermissionGroup* PermissionCatalog::find(std::string_view key) const {
  auto it = groups_.find(key);
  return it == groups_.end() ? nullptr : &it->second;
}

}  // namespace norva
