#pragma once
// URLs as pages and the web engine read them: the URL standard's basic URL
// parser (no state override), its host parser (domain to ASCII by UTS #46,
// IPv4 in its numeric forms, IPv6, opaque hosts), its serializer, the
// component getters of the URL API and the origin.
//
// Input is UTF-8; a byte sequence that is not UTF-8 reads as U+FFFD, as the
// engine's bindings turn a string with lone surrogates into scalar values.
// Parsing never fails on a validation error, only where the standard says
// "failure"; the error text names what was wrong.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norva {

enum class HostKind : std::uint8_t { Domain, Ipv4, Ipv6, Opaque, Empty };

// A parsed host, kept serialised: a lower-case ASCII domain, a dotted-decimal
// IPv4 address, an IPv6 address in brackets, an opaque host (percent-encoded)
// or the empty host.
struct Host {
  HostKind kind = HostKind::Empty;
  std::string text;
  bool operator==(const Host&) const = default;
};

// The host parser, on a host as written in a URL. An opaque host is read
// for a non-special scheme.
std::expected<Host, std::string> parse_host(std::string_view input, bool opaque = false);

// An origin: a tuple of scheme, host and port (absent when none is written
// or when it is the scheme's default), or opaque. Opaque origins are each
// unique: one is never the same origin as another.
struct Origin {
  bool opaque = true;
  std::string scheme;
  Host host;
  std::optional<std::uint16_t> port;

  // "scheme://host[:port]", or "null" when opaque.
  std::string serialize() const;
  bool same_origin(const Origin& other) const;
};

class Url {
 public:
  // The basic URL parser, against `base` when one is given.
  static std::expected<Url, std::string> parse(std::string_view input, const Url* base = nullptr);
  // The base is parsed first; a base that fails fails the parse.
  static std::expected<Url, std::string> parse(std::string_view input, std::string_view base);

  // The scheme without its ":", lower case.
  const std::string& scheme() const { return scheme_; }
  // http, https, ws, wss, ftp and file.
  bool special() const;
  const std::string& username() const { return username_; }
  const std::string& password() const { return password_; }
  const std::optional<Host>& host() const { return host_; }
  // As recorded: absent when none is written or when it is the default.
  std::optional<std::uint16_t> port() const { return port_; }
  // A URL with an opaque path ("mailto:x", "data:...") cannot be a base.
  bool has_opaque_path() const { return opaque_path_; }
  const std::vector<std::string>& path_segments() const { return path_; }
  const std::optional<std::string>& query() const { return query_; }
  const std::optional<std::string>& fragment() const { return fragment_; }

  // The serializer.
  std::string href(bool exclude_fragment = false) const;
  // The URL API's getters: "https:", "host:8080", "host", "8080", "/a/b",
  // "?q" (empty for none or an empty query), "#f" likewise.
  std::string protocol() const { return scheme_ + ":"; }
  std::string host_port() const;
  std::string hostname() const { return host_ ? host_->text : std::string(); }
  std::string port_text() const { return port_ ? std::to_string(*port_) : std::string(); }
  std::string pathname() const;
  std::string search() const;
  std::string hash() const;

  Origin origin() const;

  bool operator==(const Url& other) const { return href() == other.href(); }

 private:
  friend class UrlParser;

  std::string scheme_;
  std::string username_;
  std::string password_;
  std::optional<Host> host_;
  std::optional<std::uint16_t> port_;
  bool opaque_path_ = false;
  std::vector<std::string> path_;  // one element holding the opaque path when opaque_path_
  std::optional<std::string> query_;
  std::optional<std::string> fragment_;
};

// The default port of a special scheme (http 80, https 443, ws 80, wss 443,
// ftp 21); none for other schemes, file included.
std::optional<std::uint16_t> default_port(std::string_view scheme);

// Percent-decoding: "%" with two hex digits becomes that byte; any other
// "%" stays as it is.
std::string percent_decode(std::string_view input);

// UTF-8 decoding with replacement: each maximal subpart of an ill-formed
// sequence becomes one U+FFFD; well-formed text is returned unchanged.
std::string utf8_with_replacement(std::string_view input);

}  // namespace norva
