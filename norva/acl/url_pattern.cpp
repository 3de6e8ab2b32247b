/*
 * Compiles URL pattern source text into six components and matches URLs against them. compile
 * splits the source at unescaped separators ("://", "/?#", "@", ":", "?#"), turns each piece into
 * literal runs with compile_component, then normalises it: the protocol is lower-cased, a literal
 * hostname goes through parse_host, a literal port becomes a number and is dropped when it equals
 * the scheme's default, and a special scheme's empty pathname becomes "/". UrlPattern::matches
 * checks the components in order against the URL's serialised parts, and the first mismatch ends
 * the check. Component::matches pins the first and last literals to the ends of the text and
 * places each middle literal leftmost.
 */
#include "norva/acl/url_pattern.hpp"

#include <algorithm>
#include <charconv>


namespace norva {
namespace {

using Component = UrlPattern::Component;
constexpr auto npos = std::string_view::npos;

// Group, regular-expression and modifier syntax of the full standard: refused
// rather than read as literals, so a pattern never means less than it says.
constexpr std::string_view kUnsupported = "(){}+";

// Returns the first index at or after from whose character is in stops, or npos. A character after
// a backslash is skipped, and a trailing lone backslash just ends the scan; for example "a\:b:c"
// with ":" gives 4.
std::size_t find_unescaped(std::string_view s, std::string_view stops, std::size_t from = 0) {
  for (std::size_t i = from; i < s.size(); ++i) {
    if (s[i] == '\\') {
      ++i;
    } else if (stops.find(s[i]) != npos) {
      return i;
    }
  }
  return npos;
}

// Splits text at unescaped "*" into literal runs and unescapes "\x" to x; refused adds this
// component's own forbidden characters to kUnsupported. For example "a*b\*c" gives {"a", "b*c"},
// "*" gives {"", ""}, and empty text gives {""}.
std::expected<Component, std::string> compile_component(std::string_view text, std::string_view name,
                                                        std::string_view refused = {}) {
  Component c;
  c.literals.emplace_back();
  for (std::size_t i = 0; i < text.size(); ++i) {
    char ch = text[i];
    if (ch == '\\') {
      if (++i == text.size()) return std::unexpected("URL pattern: the " + std::string(name) + " ends in \"\\\"");
      c.literals.back() += text[i];
    } else if (ch == '*') {
      c.literals.emplace_back();
    } else if (kUnsupported.find(ch) != npos || refused.find(ch) != npos) {
      return std::unexpected("URL pattern: unsupported syntax \"" + std::string(1, ch) + "\" in the " +
                             std::string(name));
    } else {
      c.literals.back() += ch;
    }
  }
  return c;
}

Component wildcard() { return Component{{"", ""}}; }
Component empty() { return Component{{""}}; }
bool is_literal(const Component& c) { return c.literals.size() == 1; }

// Only ASCII letters change; bytes from 0x80 up are left as they are.
void lower_case(Component& c) {
  for (auto& literal : c.literals) {
    std::transform(literal.begin(), literal.end(), literal.begin(),
                   [](unsigned char ch) { return ch >= 'A' && ch <= 'Z' ? char(ch - 'A' + 'a') : char(ch); });
  }
}

// Counts file and every scheme for which default_port has a value.
bool is_special(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

}  // namespace

bool UrlPattern::Component::matches(std::string_view text) const {
  if (literals.size() == 1) return text == literals.front();
  const std::string& first = literals.front();
  const std::string& last = literals.back();
  // The length test stops the two ends from overlapping. For example {"ab", "ba"} against "aba"
  // passes both the prefix and the suffix test, but 3 < 4, so it fails.
  if (text.size() < first.size() + last.size() || !text.starts_with(first) || !text.ends_with(last)) return false;
  // Between the fixed ends, each middle literal at its leftmost place leaves
  // the most room for the next.
  std::string_view middle = text.substr(first.size(), text.size() - first.size() - last.size());
  // For example {"", "x", "y", ""} against "ayxy": x is found at 2, the middle shrinks to "y", and
  // y is found there, so it matches.
  for (std::size_t i = 1; i + 1 < literals.size(); ++i) {
    std::size_t at = middle.find(literals[i]);
    if (at == npos) return false;
    middle.remove_prefix(at + literals[i].size());
  }
  return true;
}

std::expected<UrlPattern, std::string> UrlPattern::compile(std::string_view source) {
  UrlPattern p;
  p.source_ = std::string(source);

  // The protocol ends at the first unescaped ":", which must be followed by "//".
  std::size_t colon = find_unescaped(source, ":");
  if (colon == npos || source.substr(colon + 1, 2) != "//") {
    return std::unexpected("URL pattern: a pattern starts with a protocol and \"://\"");
  }
  auto protocol = compile_component(source.substr(0, colon), "protocol");
  if (!protocol) return std::unexpected(protocol.error());
  p.protocol_ = std::move(*protocol);
  lower_case(p.protocol_);
  // A protocol with a wildcard gets an empty scheme, so every later special-scheme rule treats it
  // as non-special.
  std::string_view scheme = is_literal(p.protocol_) ? std::string_view(p.protocol_.literals.front()) : "";

  std::string_view rest = source.substr(colon + 3);
  // The min turns npos into the end, so an authority with no "/", "?" or "#" runs to the end of
  // the source.
  std::size_t authority_end = std::min(find_unescaped(rest, "/?#"), rest.size());
  std::string_view authority = rest.substr(0, authority_end);
  rest.remove_prefix(authority_end);
  if (find_unescaped(authority, "@") != npos) {
    return std::unexpected("URL pattern: user names and passwords are not supported");
  }

  std::string_view host = authority;
  std::string_view port;
  std::size_t port_colon = npos;
  // In a bracketed IPv6 host, the port colon may only come straight after "]"; when "]" is last,
  // port_colon equals the size and there is no port.
  if (authority.starts_with('[')) {
    std::size_t close = authority.find(']');
    if (close == npos) return std::unexpected("URL pattern: an IPv6 hostname lacks its \"]\"");
    port_colon = close + 1;
    if (port_colon < authority.size() && authority[port_colon] != ':') {
      return std::unexpected("URL pattern: text after an IPv6 hostname");
    }
  } else {
    // For example "h:8080" gives host "h" and port "8080".
    port_colon = find_unescaped(authority, ":");
  }
  if (port_colon < authority.size()) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  auto hostname = compile_component(host, "hostname");
  if (!hostname) return std::unexpected(hostname.error());
  p.hostname_ = std::move(*hostname);
  // The second argument to parse_host is true for any non-special scheme, and that includes a
  // wildcard protocol.
  if (is_literal(p.hostname_) && !p.hostname_.literals.front().empty()) {
    // A whole hostname is written as the URL parser would record it.
    auto parsed = parse_host(p.hostname_.literals.front(), !is_special(scheme));
    if (!parsed) return std::unexpected("URL pattern: the hostname is not a host: " + parsed.error());
    p.hostname_.literals.front() = parsed->text;
  } else if (is_special(scheme)) {
    lower_case(p.hostname_);
  }

  auto port_component = compile_component(port, "port", ":");
  if (!port_component) return std::unexpected(port_component.error());
  p.port_ = std::move(*port_component);
  if (is_literal(p.port_) && !p.port_.literals.front().empty()) {
    const std::string& text = p.port_.literals.front();
    unsigned value = 0;
    // from_chars rejects signs, trailing text and overflow, and the range test rejects values
    // above 65535. The literal is written back in canonical form, so "0080" becomes "80", and a
    // value equal to the scheme's default becomes "", the no-port text.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value > 65535) {
      return std::unexpected("URL pattern: the port is not a number from 0 to 65535");
    }
    p.port_.literals.front() = default_port(scheme) == value ? "" : std::to_string(value);
  }

  // Pathname, search and hash: each up to the next separator; left out at
  // the end they match anything, skipped before a later one they are empty.
  std::size_t search_at = find_unescaped(rest, "?#");
  std::size_t hash_at = find_unescaped(rest, "#", search_at == npos ? rest.size() : search_at);
  // When "#" comes first there is no search. For example "/a#x" gives pathname "/a", an empty
  // search and hash "x", while "/a?q" gives search "q" and a wildcard hash.
  if (search_at != npos && rest[search_at] == '#') search_at = npos;

  std::string_view path = rest.substr(0, std::min({search_at, hash_at, rest.size()}));
  if (rest.empty()) {
    p.pathname_ = wildcard();
  } else {
    auto pathname = compile_component(path, "pathname", ":");
    if (!pathname) return std::unexpected(pathname.error());
    p.pathname_ = std::move(*pathname);
    if (is_special(scheme) && p.pathname_.literals == std::vector<std::string>{""}) p.pathname_.literals = {"/"};
  }

  if (search_at != npos) {
    std::size_t end = hash_at == npos ? rest.size() : hash_at;
    auto search = compile_component(rest.substr(search_at + 1, end - search_at - 1), "search", ":?");
    if (!search) return std::unexpected(search.error());
    p.search_ = std::move(*search);
  } else {
    // A search that is left out is a wildcard at the end, but empty when a hash follows it.
    p.search_ = hash_at == npos ? wildcard() : empty();
  }

  if (hash_at != npos) {
    auto hash = compile_component(rest.substr(hash_at + 1), "hash", ":?");
    if (!hash) return std::unexpected(hash.error());
    p.hash_ = std::move(*hash);
  } else {
    p.hash_ = wildcard();
  }
  return p;
}

// A missing query or fragment is compared as empty text, so an empty search or hash matches both a
// missing part and an empty one.
bool UrlPattern::matches(const Url& url) const {
  return protocol_.matches(url.scheme()) && hostname_.matches(url.hostname()) && port_.matches(url.port_text()) &&
         pathname_.matches(url.pathname()) && search_.matches(url.query().value_or("")) &&
         hash_.matches(url.fragment().value_or(""));
}

}  // namespace norva
