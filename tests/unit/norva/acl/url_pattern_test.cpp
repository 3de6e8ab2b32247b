/*
 * Tests URL pattern compilation and matching, the kept source text, the compile errors, and the
 * flat glob matcher for names. Each matching case compiles the pattern, parses the URL and
 * compares the outcome with the expected one. A pattern that fails to compile stops the test and
 * prints its error.
 */
#include "norva/acl/url_pattern.hpp"

#include <gtest/gtest.h>

namespace norva {
namespace {

// One case: the pattern, the input and whether it should match. The glob test reuses this struct
// and puts the name in url.
struct Match {
  const char* pattern;
  const char* url;
  bool matches;
};

// Host and port rules shown by the cases. For https, scheme and host compare without case, and an
// explicit 443 equals an omitted port. "*." needs at least one label before the domain and must
// end exactly at it. ":*" accepts any port or none, and a pattern without a path accepts any path.
// For the non-special scheme the host compares with case, so LOCALHOST fails. Hosts are compared
// after parsing, so the punycode and Unicode forms are equal, and 0x7f.1 reads as 127.0.0.1.
TEST(UrlPattern, MatchesByComponent) {
  // Path, search and hash rules. A pattern ending before the search or hash accepts any
  // ("example.com/" matches "?q#h"). "x?q=1" accepts any hash. "x#top" rejects "?q#top", so an
  // unstated search before a stated hash must be empty. "a*a" needs two separate a's, so "/a"
  // fails. "\\*" is a literal star. A space in the page's path is encoded, so it matches "%20".
  const Match cases[] = {
      {"https://app.quillmarsh.team/*", "https://app.quillmarsh.team/", true},
      {"https://app.quillmarsh.team/*", "https://app.quillmarsh.team/a/b?c#d", true},
      {"https://app.quillmarsh.team/*", "http://app.quillmarsh.team/", false},
      {"https://app.quillmarsh.team/*", "https://app.quillmarsh.team:8443/", false},
      {"https://app.quillmarsh.team/*", "https://app.quillmarsh.team:443/x", true},
      {"https://app.quillmarsh.team:443/*", "https://app.quillmarsh.team/x", true},
      {"https://APP.quillmarsh.team/*", "https://app.quillmarsh.team/x", true},
      {"HTTPS://app.quillmarsh.team/*", "https://app.quillmarsh.team/x", true},
      {"https://*.example.com/*", "https://a.b.example.com/x", true},
      {"https://*.example.com/*", "https://example.com/x", false},
      {"https://*.example.com/*", "https://a.example.com.evil/x", false},
      {"*://example.com/*", "http://example.com/", true},
      {"https://example.com:*/*", "https://example.com:9000/", true},
      {"https://example.com:*/*", "https://example.com/", true},
      {"http://localhost:5173/*", "http://localhost:5173/src", true},
      {"http://localhost:5173/*", "http://localhost/src", false},
      // Pathname, search and hash.
      {"https://example.com/docs/*", "https://example.com/docs/", true},
      {"https://example.com/docs/*", "https://example.com/doc", false},
      {"https://example.com/*/edit", "https://example.com/a/b/edit", true},
      {"https://example.com/*/edit", "https://example.com/a/b/view", false},
      {"https://example.com/a*b*c", "https://example.com/abc", true},
      {"https://example.com/a*b*c", "https://example.com/axxbyyc", true},
      {"https://example.com/a*b*c", "https://example.com/acb", false},
      {"https://example.com/a*a", "https://example.com/a", false},
      {"https://example.com/", "https://example.com/", true},
      {"https://example.com/", "https://example.com", true},
      {"https://example.com/", "https://example.com/?q#h", true},
      {"https://example.com/x?q=1", "https://example.com/x?q=1", true},
      {"https://example.com/x?q=1", "https://example.com/x?q=2", false},
      {"https://example.com/x?q=1", "https://example.com/x?q=1#any", true},
      {"https://example.com/x#top", "https://example.com/x#top", true},
      {"https://example.com/x#top", "https://example.com/x?q#top", false},
      {"https://example.com#top", "https://example.com/#top", true},
      {"https://example.com", "https://example.com/any/path?q", true},
      {"https://example.com", "https://example.com:1/", false},
      {"https://example.com/a\\*b", "https://example.com/a*b", true},
      {"https://example.com/a\\*b", "https://example.com/axb", false},
      {"https://example.com/caf%C3%A9", "https://example.com/caf%C3%A9", true},
      // Non-special schemes keep their host and an empty path.
      {"norva://localhost/*", "norva://localhost/index.html", true},
      {"norva://localhost", "norva://localhost", true},
      {"norva://LOCALHOST/*", "norva://localhost/", false},
      {"https://[::1]:8080/*", "https://[::1]:8080/x", true},
      {"https://[::1]/*", "https://[::1]:8080/x", false},
      // Pages as the URL parser records them: hosts in lower case and in
      // ASCII, IPv4 in dotted decimal, paths encoded.
      {"https://app.quillmarsh.team/*", "https://APP.Quillmarsh.TEAM/x", true},
      {"https://xn--bcher-kva.example/*", "https://b\xC3\xBC" "cher.example/", true},
      {"https://b\xC3\xBC" "cher.example/*", "https://xn--bcher-kva.example/", true},
      {"http://127.0.0.1/*", "http://0x7f.1/", true},
      {"http://0x7f.1/*", "http://127.0.0.1/", true},
      {"https://example.com/a%20b", "https://example.com/a b", true},
  };
  for (const Match& c : cases) {
    auto pattern = UrlPattern::compile(c.pattern);
    ASSERT_TRUE(pattern) << c.pattern << ": " << pattern.error();
    // Url::parse is dereferenced without a check, so every url in the table must parse.
    EXPECT_EQ(pattern->matches(*Url::parse(c.url)), c.matches) << c.pattern << " on " << c.url;
  }
}

TEST(UrlPattern, KeepsItsSource) {
  auto pattern = UrlPattern::compile("https://*.example.com/*");
  ASSERT_TRUE(pattern);
  // source() returns the text exactly as given, not a normalized form.
  EXPECT_EQ(pattern->source(), "https://*.example.com/*");
}

TEST(UrlPattern, ReportsWhatItCannotCompile) {
  // Each source must fail, with an error starting "URL pattern: ". The cases cover a missing
  // protocol or "//", user info, a non-numeric port and a port above 65535. They also cover named
  // or regex groups, braces, the modifiers "+" and "?" in path or search, broken IPv6 brackets, a
  // trailing backslash and a hostname with a space.
  const char* cases[] = {
      "",                                 // no protocol
      "example.com/*",                    // no protocol
      "https:example.com",                // no "//"
      "https://user:pw@example.com/",     // user info
      "https://example.com:http/",        // port not a number
      "https://example.com:99999/",       // port out of range
      "https://example.com/:id",          // named group
      "https://example.com/(\\d+)",       // regular expression
      "https://example.com/{a}?",         // group and modifier
      "https://example.com/a+",           // modifier
      "https://example.com/?a=:b",        // named group in the search
      "https://example.com/?a?b",         // modifier in the search
      "https://[::1/",                    // IPv6 without "]"
      "https://[::1]x/",                  // text after an IPv6 host
      "https://example.com/a\\",          // trailing escape
      "https://a b.example/",             // a hostname that is no host
  };
  for (const char* source : cases) {
    auto pattern = UrlPattern::compile(source);
    EXPECT_FALSE(pattern) << source;
    // The error is read only when compilation failed, so a wrongly accepted source is reported
    // once, by the check above.
    if (!pattern) {
      EXPECT_TRUE(pattern.error().starts_with("URL pattern: ")) << pattern.error();
    }
  }
}

TEST(GlobMatches, FileNameGlobs) {
  // "*" spans any bytes, including '/'. "?" takes one whole UTF-8 character, so a three-byte one
  // between w and n still matches. In brackets: ranges, '!' or '^' to negate, ']' literal when
  // first, '-' literal when last. An unclosed '[' is plain text, so "[ab" matches only itself. A
  // byte 0xFF after "a" is still covered by "*".
  const Match cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"*", "", true},
      {"*", "anything/at all", true},  // "*" crosses "/": labels are flat names
      {"main-*", "main-", true},
      {"main-*", "main-42", true},
      {"main-*", "main", false},
      {"*-view", "settings-view", true},
      {"*a*b", "xaybzab", true},
      {"*a*b", "xaybza", false},
      {"?", "a", true},
      {"?", "", false},
      {"?", "ab", false},
      {"?", "\xC3\xA9", true},  // one character, two bytes
      {"w?n", "w\xE2\x82\xACn", true},
      {"[abc]x", "bx", true},
      {"[abc]x", "dx", false},
      {"[a-c]", "b", true},
      {"[a-c]", "-", false},
      {"[!a-c]", "d", true},
      {"[!a-c]", "a", false},
      {"[^a]", "b", true},
      {"[]]", "]", true},
      {"[!]]", "]", false},
      {"[a-]", "-", true},
      {"[", "[", true},
      {"[ab", "[ab", true},
      {"[ab", "a", false},
      {"[\xC3\xA0-\xC3\xBF]", "\xC3\xA9", true},
      {"**", "x", true},
      {"a*", "a\xFF", true},
  };
  for (const Match& c : cases) {
    // glob_matches is given the pattern and the case's url field as the name.
    EXPECT_EQ(glob_matches(c.pattern, c.url), c.matches) << "'" << c.pattern << "' on '" << c.url << "'";
  }
}

}  // namespace
}  // namespace norva
