#pragma once
// The shell's JSON value and the few readings of it that every reader shares.
//
// A number read from text keeps the kind its text gives: an integer without
// a sign is unsigned (uint64), one with a sign signed (int64), anything else
// a double. An object keeps its members in the order they came; wherever
// that order can be seen (the text a page or a file receives, the order in
// which members are checked) they are taken in the order of their keys'
// bytes instead, so that what is seen never depends on how a page ordered
// its members.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

namespace norva {

using Json = boost::json::value;
using JsonObject = boost::json::object;
using JsonArray = boost::json::array;

// The text of a JSON string, or nothing for any other value.
inline std::optional<std::string_view> json_string(const Json& value) {
  if (const boost::json::string* s = value.if_string()) return std::string_view(s->data(), s->size());
  return std::nullopt;
}

// An unsigned integer (read from text without a sign) that fits 32 bits.
std::optional<std::uint32_t> json_u32(const Json& value);

// The object's members, ordered by their keys' bytes.
std::vector<const boost::json::key_value_pair*> sorted_members(const JsonObject& object);

}  // namespace norva
