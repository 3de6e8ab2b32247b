#pragma once
// A compiled URL pattern (URL Pattern standard, the subset grants need) with
// its source text.
//
// Source form: protocol "://" hostname [":" port] [pathname] ["?" search]
// ["#" hash]. Each component is literal text and "*" wildcards (any run of
// characters, "/" included); "\" makes the next character literal. Named
// groups, regular expressions, modifiers and user info are compile errors.
// No port written means no port. A pathname, search or hash left out at the
// end matches anything; one skipped before a written component is empty.
// A special scheme's default port is no port and its empty pathname is "/".
// A hostname without wildcards is read by the URL standard's host parser
// (lower case, IDNA, IPv4 forms); one with wildcards is only lower-cased
// for a special scheme.
// Literals are matched against the URL's components as the URL standard
// serialises them.

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "norva/url/url.hpp"

namespace norva {

class UrlPattern {
 public:
  static std::expected<UrlPattern, std::string> compile(std::string_view source);
  bool matches(const Url& url) const;
  const std::string& source() const { return source_; }

  // One component: the literal runs between its wildcards. {""} is the empty
  // text, {"", ""} a lone "*".
  struct Component {
    std::vector<std::string> literals;
    bool matches(std::string_view text) const;
  };

 private:
  std::string source_;
  Component protocol_, hostname_, port_, pathname_, search_, hash_;
};

// Label matching as file names match glob patterns: "*" any run of
// characters ("/" included: labels are flat names), "?" one character,
// "[...]" one character of a set ("[!...]" or "[^...]" outside it, ranges
// "a-z", a "]" first in the set stands for itself). A "[" without its "]"
// is a literal. Characters are UTF-8 code points.
bool glob_matches(std::string_view pattern, std::string_view label);

}  // namespace norva
