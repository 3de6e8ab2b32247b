#pragma once
// Script templates: "__TEMPLATE_" placeholders take a script literal of a JSON
// value, "__RAW_" placeholders take script text as it is. Pairs apply one
// after another, each to the result of the previous one; every occurrence of
// a placeholder is replaced. Rendering cannot fail.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "norva/ipc/json.hpp"

namespace norva::bridge {

// The JSON text the bridge writes everywhere: compact, object members in
// the order of their keys' bytes, control characters escaped, non-ASCII
// kept as UTF-8; bytes that are not UTF-8 become U+FFFD instead of failing.
std::string json_text(const Json& value);
void append_json_text(std::string& out, const Json& value);
// The JSON string of a text.
inline std::string json_text(std::string_view text) { return json_text(Json(text)); }
inline std::string json_text(const char* text) { return json_text(Json(text)); }

// "JSON.parse('" + text with every "\" and "'" preceded by "\" + "')".
// U+2028 and U+2029 are written as the escapes \u2028 and \u2029, so the
// literal holds no line terminator; the string the page gets is the text
// unchanged.
std::string json_parse_literal(std::string_view json);
// The byte length json_parse_literal(json) would have, without building it.
std::size_t json_parse_literal_size(std::string_view json);

// json_parse_literal(json_text(value)): JSON.parse('"macos"') for "macos".
std::string script_literal(const Json& value);
inline std::string script_literal(std::string_view text) { return script_literal(Json(text)); }
inline std::string script_literal(const char* text) { return script_literal(Json(text)); }

struct Substitution {
  enum class Kind : std::uint8_t { Template, Raw };

  std::string placeholder;
  Kind kind = Kind::Template;
  Json value;  // Template: the value given as its script literal
  std::string text;      // Raw: the text inserted as it is

  static Substitution literal(std::string placeholder, Json value) {
    return {std::move(placeholder), Kind::Template, std::move(value), {}};
  }
  static Substitution literal(std::string placeholder, std::string_view text) {
    return literal(std::move(placeholder), Json(text));
  }
  static Substitution literal(std::string placeholder, const char* text) {
    return literal(std::move(placeholder), Json(text));
  }
  static Substitution raw(std::string placeholder, std::string text) {
    return {std::move(placeholder), Kind::Raw, nullptr, std::move(text)};
  }
};

// Replaces every occurrence of one placeholder; inserted text is not searched
// again by the same pair.
std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view value);

std::string render_template(std::string_view tmpl, std::span<const Substitution> substitutions);
inline std::string render_template(std::string_view tmpl, std::initializer_list<Substitution> substitutions) {
  return render_template(tmpl, std::span<const Substitution>(substitutions.begin(), substitutions.size()));
}

}  // namespace norva::bridge
