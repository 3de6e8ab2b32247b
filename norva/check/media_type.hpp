#pragma once
// Media types as HTTP writes them (RFC 9110, 8.3.1): type "/" subtype and
// parameters, each name a token, each value a token or a quoted string.

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace norva::check {

struct MediaType {
  std::string type;     // lower case
  std::string subtype;  // lower case
  // Names in lower case, values as they stand once unquoted; in the order
  // written, repeats kept.
  std::vector<std::pair<std::string, std::string>> parameters;

  // type "/" subtype: what the bridge decides on ("application/json" with a
  // charset parameter is JSON).
  std::string essence() const;
  // The essence and its parameters as "; name=value", a value quoted when it
  // is not a token.
  std::string text() const;
};

// The error says what did not fit the grammar.
std::expected<MediaType, std::string> parse_media_type(std::string_view text);

}  // namespace norva::check
