/*
 * Writes JSON text and script literals for the page and fills script templates. append_json_text
 * walks a Json value recursively, hands numbers and strings to local helpers, and writes object
 * members in sorted_members order. json_parse_literal wraps such text in a single-quoted
 * JSON.parse call; json_parse_literal_size gives that length in a separate pass so callers can
 * test it before building. render_template applies each Substitution in turn through replace_all,
 * using script_literal for template values and the text as it is for raw ones.
 */
#include "norva/bridge/template.hpp"

#include <charconv>
#include <cmath>

#include "norva/base/utf8.hpp"
#include "norva/url/url.hpp"

namespace norva::bridge {
namespace {

constexpr std::string_view kOpen = "JSON.parse('";
constexpr std::string_view kClose = "')";
// UTF-8 of U+2028 and U+2029: E2 80 A8 / E2 80 A9.
constexpr unsigned char kSep0 = 0xE2, kSep1 = 0x80, kLineSep = 0xA8, kParaSep = 0xA9;

bool separator_at(std::string_view s, std::size_t i) {
  // i + 2 is checked against the size first, so an E2 80 pair at the end of the text is not read
  // past.
  return i + 2 < s.size() && static_cast<unsigned char>(s[i]) == kSep0 &&
         static_cast<unsigned char>(s[i + 1]) == kSep1 &&
         (static_cast<unsigned char>(s[i + 2]) == kLineSep || static_cast<unsigned char>(s[i + 2]) == kParaSep);
}

template <typename Int>
void append_integer(std::string& out, Int v) {
  // 24 characters hold any 64-bit integer in decimal, signed or unsigned.
  char buffer[24];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}

// The shortest digits that read back as the same double, laid out as
// decimals from 1e-4 to below 1e15 ("0.001", "1.0", "1234.5") and with an
// exponent of at least two digits beyond ("1e+15", "1.5e-07"); a value that
// is no number is null.
void append_double(std::string& out, double v) {
  if (!std::isfinite(v)) {
    out += "null";
    return;
  }
  if (v == 0) {
    out += std::signbit(v) ? "-0.0" : "0.0";
    return;
  }
  char buffer[32];
  auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::scientific);
  std::string_view text(buffer, r.ptr);
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  int exponent = 0;
  // Skips a '+' because from_chars rejects a leading plus; "e+03" parses as 3 and "e-07" as -7.
  std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(), exponent);
  std::string digits;
  digits += text.front();
  // Removes the decimal point: "1.2345e+03" gives digits "12345", k = 5 and n = 4, so the second
  // branch writes "1234.5".
  if (e > 1) digits.append(text.substr(2, e - 2));
  const int k = static_cast<int>(digits.size());
  const int n = exponent + 1;  // digits before the decimal point
  // For 150, digits "15" and n = 3 ≥ k, giving "150.0". For 1e15, n = 16, so it falls to the
  // exponent form "1e+15".
  if (k <= n && n <= 15) {
    out += digits;
    out.append(static_cast<std::size_t>(n - k), '0');
    out += ".0";
  } else if (0 < n && n <= 15) {
    out.append(digits, 0, static_cast<std::size_t>(n));
    out += '.';
    out.append(digits, static_cast<std::size_t>(n));
  } else if (-4 < n && n <= 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-n), '0');
    out += digits;
  } else {
    out += digits.front();
    if (k > 1) {
      out += '.';
      out.append(digits, 1);
    }
    out += 'e';
    int x = n - 1;
    out += x < 0 ? '-' : '+';
    x = x < 0 ? -x : x;
    if (x < 10) out += '0';
    append_integer(out, x);
  }
}

bool is_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    Utf8Step step = utf8_step(s, i);
    if (!step.valid) return false;
    i += step.length;
  }
  return true;
}

// A JSON string: the quotation mark, the reverse solidus and control
// characters escaped, other text as it is; bytes that are not UTF-8 become
// U+FFFD.
void append_string(std::string& out, std::string_view s) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Invalid input is escaped after replacement, by a recursive call on the repaired text.
  if (!is_utf8(s)) {
    append_string(out, utf8_with_replacement(s));
    return;
  }
  out.reserve(out.size() + s.size() + 2);
  out += '"';
  std::size_t from = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Bytes needing no escape, including every byte of a multibyte UTF-8 sequence (all 0x80 or
    // above), are skipped here and later copied as one run starting at from.
    if (c >= 0x20 && c != '"' && c != '\\') continue;
    out.append(s, from, i - from);
    from = i + 1;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        out += "\\u00";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
    }
  }
  out.append(s, from);
  out += '"';
}

}  // namespace

std::string json_text(const Json& value) {
  std::string out;
  append_json_text(out, value);
  return out;
}

void append_json_text(std::string& out, const Json& value) {
  switch (value.kind()) {
    case boost::json::kind::null:
      out += "null";
      break;
    case boost::json::kind::bool_:
      out += value.get_bool() ? "true" : "false";
      break;
    case boost::json::kind::int64:
      append_integer(out, value.get_int64());
      break;
    case boost::json::kind::uint64:
      append_integer(out, value.get_uint64());
      break;
    case boost::json::kind::double_:
      append_double(out, value.get_double());
      break;
    case boost::json::kind::string:
      append_string(out, *json_string(value));
      break;
    case boost::json::kind::array: {
      out += '[';
      bool first = true;
      for (const Json& element : value.get_array()) {
        if (!first) out += ',';
        first = false;
        append_json_text(out, element);
      }
      out += ']';
      break;
    }
    case boost::json::kind::object: {
      out += '{';
      bool first = true;
      for (const auto* member : sorted_members(value.get_object())) {
        if (!first) out += ',';
        first = false;
        append_string(out, std::string_view(member->key()));
        out += ':';
        append_json_text(out, member->value());
      }
      out += '}';
      break;
    }
  }
}

std::size_t json_parse_literal_size(std::string_view json) {
  std::size_t size = kOpen.size() + json.size() + kClose.size();
  for (std::size_t i = 0; i < json.size(); ++i) {
    // Each backslash or quote adds one escaping byte. With the 14 bytes of the wrapper, the
    // 12-byte text {"a":"it's"} gives 12 + 14 + 1 = 27.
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
    // Escaping backslashes and quotes makes the single-quoted literal evaluate back to exactly the
    // JSON text before JSON.parse reads it.
    if (c == '\\' || c == '\'') {
      out += '\\';
      out += c;
    } else if (separator_at(json, i)) {
      out += static_cast<unsigned char>(json[i + 2]) == kLineSep ? "\\u2028" : "\\u2029";
      // Skips the two trailing bytes of the separator already replaced by the escape.
      i += 2;
    } else {
      out += c;
    }
  }
  out += kClose;
  return out;
}

std::string script_literal(const Json& value) { return json_parse_literal(json_text(value)); }

std::string replace_all(std::string_view text, std::string_view placeholder, std::string_view value) {
  std::string out;
  // An empty placeholder would be found at every position, so the text is returned unchanged.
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
    // Each pair works on the output of the one before, so a value inserted by an earlier pair is
    // replaced if it contains a later pair's placeholder.
    out = s.kind == Substitution::Kind::Template ? replace_all(out, s.placeholder, script_literal(s.value))
                                                 : replace_all(out, s.placeholder, s.text);
  }
  return out;
}

}  // namespace norva::bridge
