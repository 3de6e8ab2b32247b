/*
 * Compiles Boost.JSON once and gives two shared readings: a 32-bit unsigned integer, and an
 * object's members ordered by key bytes.
 */
#include "norva/ipc/json.hpp"

// Boost.JSON's implementation, compiled here once for the whole program.
#include <boost/json/src.hpp>

#include <algorithm>
#include <limits>

namespace norva {

std::optional<std::uint32_t> json_u32(const Json& value) {
  // Only the uint64 kind passes: "-1" (int64), 5.0 (double) and 4294967296 all give nothing.
  if (!value.is_uint64() || value.get_uint64() > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value.get_uint64());
}

std::vector<const boost::json::key_value_pair*> sorted_members(const JsonObject& object) {
  std::vector<const boost::json::key_value_pair*> members;
  members.reserve(object.size());
  for (const auto& member : object) members.push_back(&member);
  // The pointers point into the object and stay valid only while it is unchanged.
  std::sort(members.begin(), members.end(), [](const auto* a, const auto* b) {
    return std::string_view(a->key()) < std::string_view(b->key());
  });
  return members;
}

}  // namespace norva
