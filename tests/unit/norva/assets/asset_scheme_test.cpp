/*
 * Checks asset_scheme_answer, which turns a request URI into a path, looks it up in an AssetTable
 * and returns an HttpResponse with a content type, the CORS origin and the configured security
 * headers. With an empty table every lookup misses, so the not-found body exposes exactly which
 * path the URI decoded to; the parameterised cases pin that decoding down. A table laid out with
 * test::lay_out then shows the order of fallback lookups and when the policy header is added.
 */
#include "norva/assets/asset_scheme.hpp"

#include <gtest/gtest.h>

#include "tests/unit/norva/assets/test_assets.hpp"
#include "tests/unit/support/case_name.hpp"

namespace norva {
namespace {

constexpr std::string_view kOrigin = "https://app.quillmarsh.team";

// name feeds CaseName for the generated test id.
struct PathCase {
  const char* name;
  const char* uri;
  const char* path;  // as the not-found body names it
};

// gtest prints a parameter through this overload, so failures show only the URI.
void PrintTo(const PathCase& c, std::ostream* os) { *os << '"' << c.uri << '"'; }

class EmptyTableAnswer : public ::testing::TestWithParam<PathCase> {};

TEST_P(EmptyTableAnswer, IsNotFoundNamingThePath) {
  // An empty table has no index.html either, so every URI ends in a 500.
  const HttpResponse r = asset_scheme_answer(AssetTable{}, GetParam().uri, kOrigin, SecuritySettings{});
  EXPECT_EQ(r.status, 500);
  EXPECT_EQ(r.body, std::string("asset not found: ") + GetParam().path);
  EXPECT_EQ(r.headers, (Headers{{"Content-Type", "text/plain"}, {"Access-Control-Allow-Origin", std::string(kOrigin)}}));
}

// A bare root, an empty URI and a URI of another scheme all fall back to index.html. In the
// percent case, %25 decodes to % while %zz and the trailing %4 are kept as written. The
// surrogate's three bytes each get their own replacement character.
INSTANTIATE_TEST_SUITE_P(
    Paths, EmptyTableAnswer,
    ::testing::Values(
        PathCase{"RootWithSlash", "norva://localhost/", "index.html"},
        PathCase{"RootWithoutSlash", "norva://localhost", "index.html"},
        PathCase{"QueryAndFragmentDropped", "norva://localhost/app/main.js?v=2#top", "app/main.js"},
        PathCase{"FragmentBeforeQuestionMark", "norva://localhost/x#top?y", "x"},
        PathCase{"PercentDecodedSpace", "norva://localhost/a%20b/", "a b"},
        PathCase{"OtherScheme", "https://app.quillmarsh.team/app.js", "index.html"},
        PathCase{"EmptyUri", "", "index.html"},
        PathCase{"DecodedUtf8", "norva://localhost/%C3%A9t%C3%A9", "\xC3\xA9t\xC3\xA9"},
        // Invalid UTF-8 after decoding: one replacement character per bad sequence.
        PathCase{"InvalidByte", "norva://localhost/a%FFb", "a\xEF\xBF\xBD" "b"},
        PathCase{"TruncatedSequence", "norva://localhost/a%E2%82", "a\xEF\xBF\xBD"},
        PathCase{"Surrogate", "norva://localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        PathCase{"FourByteSequence", "norva://localhost/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
        // A "%" without two hex digits stays.
        PathCase{"PercentWithoutTwoHexDigits", "norva://localhost/100%25%zz%4", "100%%zz%4"},
        // Only one trailing and one leading "/" go.
        PathCase{"OneTrailingSlashGoes", "norva://localhost/a//", "a/"},
        PathCase{"OneLeadingSlashGoes", "norva://localhost//a", "/a"}),
    CaseName());

// Extra headers come out by index, 0 before 12 although 12 is set first, and after the content
// type and origin.
TEST(AssetSchemeAnswer, CarriesTheConfiguredExtraHeadersInTheirOrder) {
  SecuritySettings security;
  security.extra_headers[12] = "custom";
  security.extra_headers[0] = "true";
  const HttpResponse r = asset_scheme_answer(AssetTable{}, "norva://localhost/", kOrigin, security);
  EXPECT_EQ(r.headers, (Headers{{"Content-Type", "text/plain"},
                                {"Access-Control-Allow-Origin", std::string(kOrigin)},
                                {"Access-Control-Allow-Credentials", "true"},
                                {"Norva-Custom-Header", "custom"}}));
}

class FilledTableAnswer : public ::testing::Test {
 protected:
  using Bytes = std::span<const std::uint8_t>;
  // Keys carry a leading slash, the form asset_key produces.
  const test::PhfStorage<Bytes> assets_ = test::lay_out<Bytes>({
      {"/index.html", test::kIndexHtml},
      {"/app/main.js", test::kMainJs},
      {"/about.html", test::kAboutHtml},
      {"/docs/index.html", test::kDocsHtml},
      {"/a b/index.html", test::kSpaceHtml},
  });
  // No global or per-key CSP hashes.
  const AssetTable table_{assets_.map(), {}, {}};

  HttpResponse answer(std::string_view uri, const SecuritySettings& security = {}) const {
    return asset_scheme_answer(table_, uri, kOrigin, security);
  }
};

// about finds about.html, docs/ finds docs/index.html, a%20b decodes and finds a b/index.html, and
// an unknown path gets the root index.html. The query on main.js is dropped before lookup.
TEST_F(FilledTableAnswer, TriesThePathThenHtmlThenIndexThenTheRootIndex) {
  struct Case {
    const char* uri;
    std::string_view body;
    const char* type;
  };
  const Case cases[] = {
      {"norva://localhost/app/main.js?v=2", test::kMainJsText, "text/javascript"},
      {"norva://localhost/about", test::kAboutHtmlText, "text/html"},
      {"norva://localhost/docs/", test::kDocsHtmlText, "text/html"},
      {"norva://localhost/a%20b", test::kSpaceHtmlText, "text/html"},
      {"norva://localhost/", test::kIndexHtmlText, "text/html"},
      {"norva://localhost/no/such/page", test::kIndexHtmlText, "text/html"},
  };
  for (const auto& c : cases) {
    const HttpResponse r = answer(c.uri);
    EXPECT_EQ(r.status, 200) << c.uri;
    EXPECT_EQ(r.body, c.body) << c.uri;
    const std::string* type = find_header(r.headers, "content-type");
    ASSERT_NE(type, nullptr) << c.uri;
    EXPECT_EQ(*type, c.type) << c.uri;
  }
}

// Without a policy there is no Content-Security-Policy header; with one, it sits between the
// content type and the origin.
TEST_F(FilledTableAnswer, AHitCarriesThePolicyOnlyWhenOneIsSet) {
  EXPECT_EQ(find_header(answer("norva://localhost/").headers, "Content-Security-Policy"), nullptr);

  SecuritySettings security;
  security.content_security_policy = "default-src 'self'";
  const HttpResponse r = answer("norva://localhost/", security);
  EXPECT_EQ(r.headers, (Headers{{"Content-Type", "text/html"},
                                {"Content-Security-Policy", "default-src 'self'"},
                                {"Access-Control-Allow-Origin", std::string(kOrigin)}}));
}

}  // namespace
}  // namespace norva
