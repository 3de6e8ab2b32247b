#pragma once
// The run-time access-control state: the catalogue, the grant tables, the
// scope stores and the application-commands flag.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norva/ipc/json.hpp"

#include "norva/acl/catalog.hpp"
#include "norva/acl/grant.hpp"
#include "norva/base/state_store.hpp"

namespace norva {

struct ScopeRecord {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

struct AccessAuthority {
  PermissionCatalog catalog;                                              // 1
  std::map<std::string, std::vector<CommandGrant>, std::less<>> allowed;  // 2
  std::map<std::string, std::vector<CommandGrant>, std::less<>> denied;   // 3
  std::map<std::uint64_t, ScopeRecord> command_scopes;                    // 4
  std::map<std::string, ScopeRecord, std::less<>> global_scopes;          // 5
  std::map<std::uint64_t, StateStore> command_scope_cache;                // 6
  StateStore global_scope_cache;                                          // 7
  bool app_commands = false;                                              // 8

  // The authority of this program: the catalogue, everything else empty.
  static AccessAuthority with_catalog(PermissionCatalog catalog) {
    AccessAuthority a;
    a.catalog = std::move(catalog);
    return a;
  }
};

}  // namespace norva
