#pragma once
// A compiled URL pattern (URL Pattern standard, the subset grants need) with
// its source text.

#include <expected>
#include <string>
#include <string_view>

#include <boost/url/url_view.hpp>

namespace norva {

class UrlPattern {
 public:
  static std::expected<UrlPattern, std::string> compile(std::string_view source);
  bool matches(boost::urls::url_view url) const;
  const std::string& source() const { return source_; }

 private:
  std::string source_;
  // compiled parts (filled by compile)
  std::string protocol_, hostname_, port_, pathname_, search_, hash_;
};

// Label matching as file names match glob patterns ("*", "?", "[...]").
bool glob_matches(std::string_view pattern, std::string_view label);

}  // namespace norva
