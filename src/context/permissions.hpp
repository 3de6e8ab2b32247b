#pragma once
// The program's permission catalogue, derived from the shell's command tables:
// "core" with the nine groups' default sets, then one group per table.

#include "norva/acl/catalog.hpp"

namespace quillmarsh {

norva::PermissionCatalog build_permission_catalog();

}  // namespace quillmarsh
