/*
 * Parses a media-type value into a lower-cased type, subtype and parameters, and writes one back
 * out. A small Reader walks the text by index, reading tokens, optional whitespace and quoted
 * strings with their escapes removed. parse_media_type drives it through the type, "/", the
 * subtype and a loop of ";"-separated parameters. text() quotes any value that is not a non-empty
 * token, escaping quotes and backslashes.
 */
#include "norva/check/media_type.hpp"

#include <algorithm>

namespace norva::check {
namespace {

bool is_tchar(unsigned char c) {
  if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}
bool is_ows(char c) { return c == ' ' || c == '\t'; }
// qdtext and the second byte of a quoted-pair: tab, space, visible, obs-text.
bool is_quotable(unsigned char c) { return c == '\t' || (c >= 0x20 && c != 0x7F); }

std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c); });
  return out;
}

struct Reader {
  std::string_view s;
  std::size_t i = 0;

  bool done() const { return i == s.size(); }
  char peek() const { return s[i]; }
  void skip_ows() {
    while (!done() && is_ows(peek())) ++i;
  }
  std::string_view token() {
    std::size_t start = i;
    while (!done() && is_tchar(static_cast<unsigned char>(peek()))) ++i;
    return s.substr(start, i - start);
  }
  // At the opening quote; the value without quotes and escapes.
  std::expected<std::string, std::string> quoted() {
    std::string out;
    for (++i; !done(); ++i) {
      auto c = static_cast<unsigned char>(peek());
      if (c == '"') {
        ++i;
        return out;
      }
      if (c == '\\') {
        // A backslash as the last byte breaks out of the loop to the "not closed" error.
        if (++i == s.size()) break;
        c = static_cast<unsigned char>(peek());
      }
      // Applies to escaped bytes too: an escaped 0x01 or 0x7F is still rejected.
      if (!is_quotable(c)) return std::unexpected("control character in a quoted string");
      out += static_cast<char>(c);
    }
    return std::unexpected("quoted string not closed");
  }
};

}  // namespace

std::string MediaType::essence() const { return type + "/" + subtype; }

std::string MediaType::text() const {
  std::string out = essence();
  for (const auto& [name, value] : parameters) {
    out += "; " + name + "=";
    // An empty value is not a token, so it is written as "".
    bool token = !value.empty() && std::all_of(value.begin(), value.end(),
                                                [](unsigned char c) { return is_tchar(c); });
    if (token) {
      out += value;
      continue;
    }
    out += '"';
    for (char c : value) {
      if (c == '"' || c == '\\') out += '\\';
      out += c;
    }
    out += '"';
  }
  return out;
}

std::expected<MediaType, std::string> parse_media_type(std::string_view text) {
  Reader r{text};
  r.skip_ows();
  MediaType m;
  m.type = lower(r.token());
  if (m.type.empty()) return std::unexpected("no type");
  if (r.done() || r.peek() != '/') return std::unexpected("no \"/\" after the type");
  ++r.i;
  m.subtype = lower(r.token());
  if (m.subtype.empty()) return std::unexpected("no subtype");

  // parameters = *( OWS ";" OWS [ parameter ] )
  while (true) {
    r.skip_ows();
    if (r.done()) return m;
    if (r.peek() != ';') return std::unexpected("unexpected text after the media type");
    ++r.i;
    r.skip_ows();
    // Empty parameters are skipped: "text/plain;;charset=x" and a trailing ";" both parse.
    if (r.done() || r.peek() == ';') continue;
    std::string name = lower(r.token());
    if (name.empty()) return std::unexpected("parameter without a name");
    // No whitespace is allowed around "=", so "charset = x" fails here.
    if (r.done() || r.peek() != '=') return std::unexpected("parameter without \"=\"");
    ++r.i;
    std::string value;
    if (!r.done() && r.peek() == '"') {
      auto quoted = r.quoted();
      if (!quoted) return std::unexpected(quoted.error());
      value = std::move(*quoted);
    } else {
      // An unquoted value keeps its case as written; only names are lowered.
      value = std::string(r.token());
      if (value.empty()) return std::unexpected("parameter without a value");
    }
    m.parameters.emplace_back(std::move(name), std::move(value));
  }
}

}  // namespace norva::check
