#include "norva/bridge/template.hpp"

namespace norva::bridge {
namespace {

constexpr std::string_view kOpen = "JSON.parse('";
constexpr std::string_view kClose = "')";
// UTF-8 of U+2028 and U+2029: E2 80 A8 / E2 80 A9.
constexpr unsigned char kSep0 = 0xE2, kSep1 = 0x80, kLineSep = 0xA8, kParaSep = 0xA9;

bool separator_at(std::string_view s, std::size_t i) {
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == kSep0 &&
         static_cast<unsigned char>(s[i + 1]) == kSep1 &&
         (static_cast<unsigned char>(s[i + 2]) == kLineSep || static_cast<unsigned char>(s[i + 2]) == kParaSep);
}

}  // namespace

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::size_t json_parse_literal_size(std::string_view json) {
  std::size_t size = kOpen.size() + json.size() + kClose.size();
  for (std::size_t i = 0; i < json.size(); ++i) {
    if (json[i] == '\\' || json[i] == '\'') {
      ++size;
    } else if (separator_at(json, i)) {
      size += 3;  // three bytes become the six of "\u2028"
      i += 2;
    }
  }
  return size;
}

std::string json_parse_literal(std::string_view json) {
  std::string out;
  out.reserve(json_parse_literal_size(json));
  out += kOpen;
  for (std::size_t i = 0; i < json.size(); ++i) {
    char c = json[i];
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (separator_at(json, i)) {
      out += static_cast<unsigned char>(json[i + 2]) == kLineSep ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      out += c;
    }
  }
  out += kClose;
  return out;
}

std::string script_literal(const nlohmann::json& value) { return json_parse_literal(json_text(value)); }

std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out;
  if (placeholder.empty()) return std::string(text);
  std::size_t from = 0;
  for (std::size_t at = text.find(placeholder); at != std::string_view::npos; at = text.find(placeholder, from)) {
    out.append(text, from, at - from);
    out += value;
    from = at + placeholder.size();
  }
  out.append(text, from);
  return out;
}

std::string render_template(std::string_view tmpl, std::span<const Substitution> substitutions) {
  std::string out(tmpl);
  for (const Substitution& s : substitutions) {
    out = s.kind == Substitution::Kind::Template ? replace_all(out, s.placeholder, script_literal(s.value))
                                                 : replace_all(out, s.placeholder, s.text);
  }
  return out;
}

}  // namespace norva::bridge
