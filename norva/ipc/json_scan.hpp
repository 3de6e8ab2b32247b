#pragma once
// Reading a whole JSON text without building its value: its syntax checked
// to the end however deep it nests, in memory bounded by the text (one bit
// per open container), and the members of an object found as spans of the
// text. A text it accepts is one JsonBody parses, save for depth and budget.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace norva {

// The whole text, a UTF-8 byte order mark at its start skipped: the span of
// its one value, or the parser's message naming the byte where it failed
// ("JSON parse error at byte N: ..."). An empty text is no JSON.
std::expected<std::string_view, std::string> check_json_text(std::string_view text);

// Of a value's text, as check_json_text accepted it:
enum class JsonKind { Null, Bool, Number, String, Array, Object };
JsonKind json_kind(std::string_view value);
// How many containers nest at its deepest: 0 for a scalar, 1 for "[]".
std::size_t json_depth(std::string_view value);
// The text a string value stands for, its escapes read.
std::string json_string_text(std::string_view value);

struct JsonMember {
  std::string key;
  std::string_view value;
};
// An object's members in the order of the text, repeated keys included;
// with `wanted`, only those whose key it takes.
std::vector<JsonMember> json_members(std::string_view object,
                                     const std::function<bool(std::string_view key)>& wanted = {});

}  // namespace norva
