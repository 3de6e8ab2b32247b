// The URL standard's basic URL parser (without state override), serializer
// and origin. The parser walks bytes: every decision it makes is on an ASCII
// code point, and the bytes of other code points are percent-encoded or
// handed to the host parser as they are.

#include "norva/url/url.hpp"

#include "norva/url/percent.hpp"

namespace norva {

using namespace url_detail;

namespace {

// Returned by at() past the end; bytes are read as unsigned, so no byte equals it.
constexpr int kEof = -1;

// Special schemes are file plus each scheme that has a default port.
bool is_special_scheme(std::string_view scheme) { return scheme == "file" || default_port(scheme).has_value(); }

// A letter followed by ':' or '|', such as "C:" or "c|".
bool is_windows_drive_letter(std::string_view s) {
  return s.size() == 2 && is_ascii_alpha(static_cast<unsigned char>(s[0])) && (s[1] == ':' || s[1] == '|');
}

bool is_normalized_windows_drive_letter(std::string_view s) { return is_windows_drive_letter(s) && s[1] == ':'; }

// True for "C:", "C:/x" or "C:?q", but not for "C:x", where the letters only begin a longer
// segment.
bool starts_with_windows_drive_letter(std::string_view s) {
  if (s.size() < 2 || !is_windows_drive_letter(s.substr(0, 2))) return false;
  return s.size() == 2 || s[2] == '/' || s[2] == '\\' || s[2] == '?' || s[2] == '#';
}

bool iequals_ascii(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
  }
  return true;
}

// The %2e forms match in either case, so "%2E" is a single dot and ".%2E" a double dot.
bool is_single_dot(std::string_view s) { return s == "." || iequals_ascii(s, "%2e"); }

bool is_double_dot(std::string_view s) {
  return s == ".." || iequals_ascii(s, ".%2e") || iequals_ascii(s, "%2e.") || iequals_ascii(s, "%2e%2e");
}

// Leading and trailing C0 controls and spaces go; tabs and newlines go
// everywhere; text that is not UTF-8 is repaired.
std::string preprocess(std::string_view input) {
  // Every byte up to 0x20, space included, is trimmed from both ends.
  std::size_t begin = 0, end = input.size();
  while (begin < end && static_cast<unsigned char>(input[begin]) <= 0x20) ++begin;
  while (end > begin && static_cast<unsigned char>(input[end - 1]) <= 0x20) --end;
  std::string out;
  out.reserve(end - begin);
  for (char c : input.substr(begin, end - begin)) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return utf8_with_replacement(out);
}

}  // namespace

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}

// run feeds the preprocessed input to step one byte at a time, ending with kEof. Each state
// appends to buffer_ or url_ and may change state_. It may call back() so the new state reads the
// same byte, or move p_ further ahead. buffer_ holds the scheme, authority, host, port, path
// segment or query being read, and is cleared at each handoff.
class UrlParser {
 public:
  UrlParser(std::string input, const Url* base) : input_(std::move(input)), base_(base) {}

  std::expected<Url, std::string> run();

 private:
  enum class State {
    SchemeStart, Scheme, NoScheme, SpecialRelativeOrAuthority, PathOrAuthority, Relative, RelativeSlash,
    SpecialAuthoritySlashes, SpecialAuthorityIgnoreSlashes, Authority, Host, Port, File, FileSlash, FileHost,
    PathStart, Path, OpaquePath, Query, Fragment,
  };

  int at(std::size_t i) const { return i < input_.size() ? static_cast<unsigned char>(input_[i]) : kEof; }
  // Bytes after the current one; empty when the current byte is the last one or past the end.
  std::string_view remaining() const {
    return p_ + 1 < input_.size() ? std::string_view(input_).substr(p_ + 1) : std::string_view();
  }
  std::string_view rest_from_here() const {
    return p_ < input_.size() ? std::string_view(input_).substr(p_) : std::string_view();
  }
  // Steps the pointer back by one; from zero it wraps, and the loop's
  // increment brings it back.
  void back() { --p_; }
  bool special() const { return is_special_scheme(url_.scheme_); }
  bool is_separator(int c) const { return c == '/' || (special() && c == '\\'); }
  void shorten_path();
  void copy_base_authority();

  // Each returns an error to fail the parse.
  std::optional<std::string> step(int c);
  std::optional<std::string> take_host(std::string_view text);
  void end_path_segment(int c);

  std::string input_;
  // Null when parsing without a base; not owned, and must outlive run().
  const Url* base_;
  Url url_;
  State state_ = State::SchemeStart;
  std::string buffer_;
  std::size_t p_ = 0;
  // at_sign_seen_ marks an '@' in the authority, and password_token_seen_ marks the first ':' of
  // the userinfo. inside_brackets_ marks an unclosed '[' in the host, so IPv6 colons do not start
  // the port.
  bool at_sign_seen_ = false, inside_brackets_ = false, password_token_seen_ = false;
};

void UrlParser::shorten_path() {
  auto& path = url_.path_;
  if (url_.scheme_ == "file" && path.size() == 1 && is_normalized_windows_drive_letter(path[0])) return;
  if (!path.empty()) path.pop_back();
}

// Reached only from the Relative and RelativeSlash states, which are entered only with a base.
void UrlParser::copy_base_authority() {
  url_.username_ = base_->username_;
  url_.password_ = base_->password_;
  url_.host_ = base_->host_;
  url_.port_ = base_->port_;
}

// Non-special schemes take opaque hosts. On failure, url_.host_ keeps its old value and the parse
// stops.
std::optional<std::string> UrlParser::take_host(std::string_view text) {
  auto host = parse_host(text, !special());
  if (!host) return host.error();
  url_.host_ = std::move(*host);
  return std::nullopt;
}

// ".." drops the last segment and "." adds none; when no slash follows, either one leaves an empty
// last segment. "/a/b/.." and "/a/." both end as "/a/", while "/a/b/../c" is "/a/c". A leading
// file drive letter "c|" is stored as "c:".
void UrlParser::end_path_segment(int c) {
  auto& path = url_.path_;
  bool slash = is_separator(c);
  if (is_double_dot(buffer_)) {
    shorten_path();
    if (!slash) path.emplace_back();
  } else if (is_single_dot(buffer_)) {
    if (!slash) path.emplace_back();
  } else {
    if (url_.scheme_ == "file" && path.empty() && is_windows_drive_letter(buffer_)) buffer_[1] = ':';
    path.push_back(std::move(buffer_));
  }
  // The buffer may have been moved from; clear leaves it empty and usable either way.
  buffer_.clear();
}

std::optional<std::string> UrlParser::step(int c) {
  switch (state_) {
    case State::SchemeStart:
      // A scheme must begin with a letter; otherwise the whole input is read as relative.
      if (c != kEof && is_ascii_alpha(static_cast<unsigned char>(c))) {
        buffer_ += ascii_lower(static_cast<char>(c));
        state_ = State::Scheme;
      } else {
        state_ = State::NoScheme;
        // NoScheme reads this same byte again.
        back();
      }
      return std::nullopt;

    case State::Scheme:
      if (c != kEof && (is_ascii_alpha(static_cast<unsigned char>(c)) || is_ascii_digit(static_cast<unsigned char>(c)) ||
                        c == '+' || c == '-' || c == '.')) {
        buffer_ += ascii_lower(static_cast<char>(c));
      } else if (c == ':') {
        // The scheme is lower-cased as it is read, so "HTTP:" is special.
        url_.scheme_ = std::move(buffer_);
        buffer_.clear();
        if (url_.scheme_ == "file") {
          state_ = State::File;
        } else if (special() && base_ && base_->scheme_ == url_.scheme_) {
          state_ = State::SpecialRelativeOrAuthority;
        } else if (special()) {
          state_ = State::SpecialAuthoritySlashes;
        } else if (remaining().starts_with('/')) {
          state_ = State::PathOrAuthority;
          ++p_;
        } else {
          url_.opaque_path_ = true;
          url_.path_.assign(1, std::string());
          state_ = State::OpaquePath;
        }
      } else {
        // Not a scheme after all: start over without one.
        buffer_.clear();
        state_ = State::NoScheme;
        // Any other byte, as the space in "a b:c", restarts the parse. p_ wraps to the largest
        // value and run's increment makes it 0, so the input is reread from its first byte.
        p_ = static_cast<std::size_t>(-1);
      }
      return std::nullopt;

    case State::NoScheme:
      // Only a fragment may be relative to a base with an opaque path: "#x" against "mailto:a"
      // gives "mailto:a#x".
      if (!base_ || (base_->opaque_path_ && c != '#')) return "relative URL without a base";
      if (base_->opaque_path_ && c == '#') {
        url_.scheme_ = base_->scheme_;
        url_.opaque_path_ = true;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        url_.fragment_ = "";
        state_ = State::Fragment;
      } else {
        state_ = base_->scheme_ != "file" ? State::Relative : State::File;
        back();
      }
      return std::nullopt;

    case State::SpecialRelativeOrAuthority:
      // Two slashes start a new authority. Otherwise, as with "http:x" against an http base, the
      // input is relative.
      if (c == '/' && remaining().starts_with('/')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
        ++p_;
      } else {
        state_ = State::Relative;
        back();
      }
      return std::nullopt;

    case State::PathOrAuthority:
      if (c == '/') {
        state_ = State::Authority;
      } else {
        state_ = State::Path;
        back();
      }
      return std::nullopt;

    case State::Relative:
      url_.scheme_ = base_->scheme_;
      if (is_separator(c)) {
        state_ = State::RelativeSlash;
      } else {
        copy_base_authority();
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
          url_.query_ = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment_ = "";
          state_ = State::Fragment;
        } else if (c != kEof) {
          url_.query_.reset();
          shorten_path();
          state_ = State::Path;
          back();
        }
      }
      return std::nullopt;

    case State::RelativeSlash:
      // In special URLs, either slash starts an authority. A lone slash keeps the base's authority
      // and starts the path from the root.
      if (special() && (c == '/' || c == '\\')) {
        state_ = State::SpecialAuthorityIgnoreSlashes;
      } else if (c == '/') {
        state_ = State::Authority;
      } else {
        copy_base_authority();
        state_ = State::Path;
        back();
      }
      return std::nullopt;

    case State::SpecialAuthoritySlashes:
      state_ = State::SpecialAuthorityIgnoreSlashes;
      // Missing slashes are tolerated: "http:example.com" with no base reads example.com as the
      // host.
      if (c == '/' && remaining().starts_with('/')) {
        ++p_;
      } else {
        back();
      }
      return std::nullopt;

    case State::SpecialAuthorityIgnoreSlashes:
      // Any number of slashes or backslashes is skipped.
      if (c != '/' && c != '\\') {
        state_ = State::Authority;
        back();
      }
      return std::nullopt;

    case State::Authority:
      if (c == '@') {
        if (at_sign_seen_) buffer_.insert(0, "%40");
        at_sign_seen_ = true;
        for (char b : buffer_) {
          if (b == ':' && !password_token_seen_) {
            password_token_seen_ = true;
            continue;
          }
          append_encoded(password_token_seen_ ? url_.password_ : url_.username_, static_cast<unsigned char>(b),
                         EncodeSet::Userinfo);
        }
        buffer_.clear();
      } else if (c == kEof || c == '?' || c == '#' || is_separator(c)) {
        if (at_sign_seen_ && buffer_.empty()) return "credentials without a host";
        // p_ rewinds to the byte before the buffered text, so Host rereads that text from its
        // start after the increment. With "u@h/", p_ lands on the '@'.
        p_ -= buffer_.size() + 1;
        buffer_.clear();
        state_ = State::Host;
      } else {
        buffer_ += static_cast<char>(c);
      }
      return std::nullopt;

    case State::Host:
      if (c == ':' && !inside_brackets_) {
        if (buffer_.empty()) return "missing host";
        if (auto error = take_host(buffer_)) return error;
        buffer_.clear();
        state_ = State::Port;
      } else if (c == kEof || c == '?' || c == '#' || is_separator(c)) {
        back();
        if (special() && buffer_.empty()) return "missing host";
        if (auto error = take_host(buffer_)) return error;
        buffer_.clear();
        state_ = State::PathStart;
      } else {
        if (c == '[') inside_brackets_ = true;
        if (c == ']') inside_brackets_ = false;
        buffer_ += static_cast<char>(c);
      }
      return std::nullopt;

    case State::Port:
      if (c != kEof && is_ascii_digit(static_cast<unsigned char>(c))) {
        buffer_ += static_cast<char>(c);
      } else if (c == kEof || c == '?' || c == '#' || is_separator(c)) {
        if (!buffer_.empty()) {
          unsigned long value = 0;
          for (char d : buffer_) {
            value = value * 10 + static_cast<unsigned>(d - '0');
            if (value > 65535) return "port out of range";
          }
          auto port = static_cast<std::uint16_t>(value);
          url_.port_ = default_port(url_.scheme_) == port ? std::nullopt : std::optional(port);
          buffer_.clear();
        }
        state_ = State::PathStart;
        back();
      } else {
        return "invalid port";
      }
      return std::nullopt;

    case State::File:
      // host_ is set to a default Host, so a file URL always has a host and href writes "//" for
      // it. A file base supplies the host, path and query to input that does not start with a
      // slash.
      url_.scheme_ = "file";
      url_.host_ = Host{};
      if (c == '/' || c == '\\') {
        state_ = State::FileSlash;
      } else if (base_ && base_->scheme_ == "file") {
        url_.host_ = base_->host_;
        url_.path_ = base_->path_;
        url_.query_ = base_->query_;
        if (c == '?') {
          url_.query_ = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment_ = "";
          state_ = State::Fragment;
        } else if (c != kEof) {
          url_.query_.reset();
          if (!starts_with_windows_drive_letter(rest_from_here())) {
            shorten_path();
          } else {
            url_.path_.clear();
          }
          state_ = State::Path;
          back();
        }
      } else {
        state_ = State::Path;
        back();
      }
      return std::nullopt;

    case State::FileSlash:
      if (c == '/' || c == '\\') {
        state_ = State::FileHost;
      } else {
        if (base_ && base_->scheme_ == "file") {
          url_.host_ = base_->host_;
          if (!starts_with_windows_drive_letter(rest_from_here()) && !base_->path_.empty() &&
              is_normalized_windows_drive_letter(base_->path_[0])) {
            url_.path_.push_back(base_->path_[0]);
          }
        }
        state_ = State::Path;
        back();
      }
      return std::nullopt;

    case State::FileHost:
      if (c == kEof || c == '/' || c == '\\' || c == '?' || c == '#') {
        back();
        if (is_windows_drive_letter(buffer_)) {
          // "file://C:/": the drive letter begins the path, in the buffer.
          state_ = State::Path;
        } else if (buffer_.empty()) {
          url_.host_ = Host{};
          state_ = State::PathStart;
        } else {
          if (auto error = take_host(buffer_)) return error;
          if (url_.host_->text == "localhost") url_.host_ = Host{};
          buffer_.clear();
          state_ = State::PathStart;
        }
      } else {
        buffer_ += static_cast<char>(c);
      }
      return std::nullopt;

    case State::PathStart:
      // Special URLs consume one slash here; otherwise Path would read it as an empty first
      // segment.
      if (special()) {
        state_ = State::Path;
        if (c != '/' && c != '\\') back();
      } else if (c == '?') {
        url_.query_ = "";
        state_ = State::Query;
      } else if (c == '#') {
        url_.fragment_ = "";
        state_ = State::Fragment;
      } else if (c != kEof) {
        state_ = State::Path;
        if (c != '/') back();
      }
      return std::nullopt;

    case State::Path:
      if (c == kEof || is_separator(c) || c == '?' || c == '#') {
        end_path_segment(c);
        if (c == '?') {
          url_.query_ = "";
          state_ = State::Query;
        } else if (c == '#') {
          url_.fragment_ = "";
          state_ = State::Fragment;
        }
      } else {
        // Non-ASCII bytes are encoded one by one: "é" gives "%C3%A9".
        append_encoded(buffer_, static_cast<unsigned char>(c), EncodeSet::Path);
      }
      return std::nullopt;

    case State::OpaquePath:
      if (c == '?' || c == '#') {
        // Spaces that end the path would be trimmed when the URL is read
        // again without its query and fragment.
        std::string& path = url_.path_[0];
        while (path.ends_with(' ')) path.pop_back();
        (c == '?' ? url_.query_ : url_.fragment_) = "";
        state_ = c == '?' ? State::Query : State::Fragment;
      } else if (c != kEof) {
        // Opaque paths encode only control bytes and bytes outside ASCII.
        append_encoded(url_.path_[0], static_cast<unsigned char>(c), EncodeSet::C0Control);
      }
      return std::nullopt;

    case State::Query:
      // The query is buffered and encoded whole when it ends; special schemes also encode '\''.
      // Every way into this state first sets query_ to "".
      if (c == '#' || c == kEof) {
        *url_.query_ += encode(buffer_, special() ? EncodeSet::SpecialQuery : EncodeSet::Query);
        buffer_.clear();
        if (c == '#') {
          url_.fragment_ = "";
          state_ = State::Fragment;
        }
      } else {
        buffer_ += static_cast<char>(c);
      }
      return std::nullopt;

    case State::Fragment:
      // Every way into this state first sets fragment_, so dereferencing it is valid.
      if (c != kEof) append_encoded(*url_.fragment_, static_cast<unsigned char>(c), EncodeSet::Fragment);
      return std::nullopt;
  }
  return std::nullopt;
}

std::expected<Url, std::string> UrlParser::run() {
  // A step may move the pointer back below zero; it wraps, and the
  // increment brings it back to zero.
  for (p_ = 0;; ++p_) {
    // step at p_ == size receives kEof. The loop ends only after a step there leaves p_ at the
    // end, so a state that calls back() at kEof sees kEof again.
    if (auto error = step(at(p_))) return std::unexpected("invalid URL: " + *error);
    if (p_ == input_.size()) break;
  }
  return std::move(url_);
}

std::expected<Url, std::string> Url::parse(std::string_view input, const Url* base) {
  return UrlParser(preprocess(input), base).run();
}

std::expected<Url, std::string> Url::parse(std::string_view input, std::string_view base) {
  // The base is parsed without a base of its own, and its error is returned unchanged.
  auto parsed_base = parse(base);
  if (!parsed_base) return std::unexpected(parsed_base.error());
  return parse(input, &*parsed_base);
}

bool Url::special() const { return is_special_scheme(scheme_); }

std::string Url::host_port() const {
  // The port is written only when set; default ports are never stored.
  if (!host_) return {};
  return port_ ? host_->text + ":" + std::to_string(*port_) : host_->text;
}

std::string Url::pathname() const {
  // An opaque path is one string. A hierarchical path writes a '/' before each segment, so an
  // empty path gives "".
  if (opaque_path_) return path_.empty() ? std::string() : path_[0];
  std::string out;
  for (const std::string& segment : path_) {
    out += '/';
    out += segment;
  }
  return out;
}

// An empty query or fragment gives "" here, though href still writes the "?" or "#".
std::string Url::search() const { return query_ && !query_->empty() ? "?" + *query_ : std::string(); }
std::string Url::hash() const { return fragment_ && !fragment_->empty() ? "#" + *fragment_ : std::string(); }

std::string Url::href(bool exclude_fragment) const {
  std::string out = scheme_ + ":";
  if (host_) {
    out += "//";
    // Userinfo is written only with a host, and the ':' only with a password.
    if (!username_.empty() || !password_.empty()) {
      out += username_;
      if (!password_.empty()) out += ":" + password_;
      out += '@';
    }
    out += host_port();
  } else if (!opaque_path_ && path_.size() > 1 && path_[0].empty()) {
    // "/." keeps a path that starts with "//" from reading as a host.
    out += "/.";
  }
  out += pathname();
  if (query_) out += "?" + *query_;
  if (!exclude_fragment && fragment_) out += "#" + *fragment_;
  return out;
}

Origin Url::origin() const {
  if (scheme_ == "blob") {
    // A blob URL takes the origin of the URL in its path when that URL is http or https; anything
    // else is opaque.
    auto inner = Url::parse(pathname());
    if (inner && (inner->scheme_ == "http" || inner->scheme_ == "https")) return inner->origin();
    return Origin{};
  }
  if (scheme_ == "http" || scheme_ == "https" || scheme_ == "ws" || scheme_ == "wss" || scheme_ == "ftp") {
    return Origin{false, scheme_, host_.value_or(Host{}), port_};
  }
  return Origin{};
}

std::string Origin::serialize() const {
  // Opaque origins serialize as "null".
  if (opaque) return "null";
  std::string out = scheme + "://" + host.text;
  if (port) out += ":" + std::to_string(*port);
  return out;
}

bool Origin::same_origin(const Origin& other) const {
  // An opaque origin is never same-origin with anything, not even itself.
  return !opaque && !other.opaque && scheme == other.scheme && host == other.host && port == other.port;
}

}  // namespace norva
