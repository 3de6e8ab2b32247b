// What the shell reads from a URL beyond the conformance data's getters:
// host kinds, ports as recorded, origins compared, and the two decoders.

#include "norva/url/url.hpp"

#include <gtest/gtest.h>

namespace norva {
namespace {

// The opaque flag selects opaque-host parsing, which keeps the text largely as given.
struct HostCase {
  const char* name;
  const char* input;
  bool opaque;
  HostKind kind;
  const char* text;
};

// Quotes the input and marks opaque cases so a failing parameter reads clearly.
void PrintTo(const HostCase& c, std::ostream* out) { *out << '"' << c.input << '"' << (c.opaque ? " opaque" : ""); }

class ParseHost : public testing::TestWithParam<HostCase> {};

TEST_P(ParseHost, GivesKindAndText) {
  auto host = parse_host(GetParam().input, GetParam().opaque);
  ASSERT_TRUE(host) << host.error();
  EXPECT_EQ(host->kind, GetParam().kind);
  EXPECT_EQ(host->text, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ParseHost,
    testing::Values(HostCase{"MixedCaseDomain", "LocalHost", false, HostKind::Domain, "localhost"},
                    HostCase{"InternationalDomain", "b\xC3\xBC" "cher.example", false, HostKind::Domain,
                             "xn--bcher-kva.example"},
                    HostCase{"HexAndShortIpv4", "0x7F.1", false, HostKind::Ipv4, "127.0.0.1"},
                    HostCase{"DecimalIpv4", "2130706433", false, HostKind::Ipv4, "127.0.0.1"},
                    HostCase{"OctalIpv4", "0177.0.0.01", false, HostKind::Ipv4, "127.0.0.1"},
                    HostCase{"FullIpv6", "[0:0:0:0:0:0:0:1]", false, HostKind::Ipv6, "[::1]"},
                    HostCase{"Ipv4MappedIpv6", "[::ffff:127.0.0.1]", false, HostKind::Ipv6, "[::ffff:7f00:1]"},
                    HostCase{"OpaqueWithPercent", "Local%20Host", true, HostKind::Opaque, "Local%20Host"},
                    HostCase{"OpaqueLooksLikeIpv4", "127.0.0.1", true, HostKind::Opaque, "127.0.0.1"},
                    HostCase{"EmptyOpaque", "", true, HostKind::Empty, ""}),
    [](const testing::TestParamInfo<HostCase>& info) { return std::string(info.param.name); });

// Refused in turn: a space, a bad percent escape, an octet above 255, a value above 32 bits, an
// unclosed bracket, nine IPv6 pieces, and an empty host when not opaque.
TEST(ParseHost, RefusesWhatIsNoHost) {
  for (const char* input : {"exa mple.com", "a%zz", "1.2.3.256", "0x100000000", "[::1", "[1:2:3:4:5:6:7:8:9]", ""}) {
    EXPECT_FALSE(parse_host(input)) << input;
  }
}

// A port equal to the scheme's default is stored as absent, including "080" read as 80; https
// keeps 80, and a scheme with no default keeps 443.
TEST(Url, RecordsADefaultPortAsAbsent) {
  EXPECT_EQ(Url::parse("https://a.example:443/")->port(), std::nullopt);
  EXPECT_EQ(Url::parse("http://a.example:080/")->port(), std::nullopt);
  EXPECT_EQ(Url::parse("https://a.example:80/")->port(), std::optional<std::uint16_t>(80));
  EXPECT_EQ(Url::parse("norva://localhost:443/")->port(), std::optional<std::uint16_t>(443));
}

// 65535 is the largest accepted port; anything above it, and an authority with no host, is
// refused.
TEST(Url, RefusesAMissingHostAndABigPort) {
  EXPECT_FALSE(Url::parse("https://"));
  EXPECT_FALSE(Url::parse("https://a.example:99999/"));
  EXPECT_FALSE(Url::parse("https://a.example:65536/"));
  EXPECT_TRUE(Url::parse("https://a.example:65535/"));
}

// The base is normalized first, lowercasing the host and dropping the default port. A relative
// path replaces the last segment and percent-encodes the space, dot segments cannot climb above
// the root, a query-only input keeps the path and drops the fragment, and a scheme-relative input
// takes the new host with path "/". Without a base a relative input fails.
TEST(Url, ResolvesAgainstABase) {
  auto base = Url::parse("https://APP.example:443/a/b?q#f");
  ASSERT_TRUE(base);
  EXPECT_EQ(base->href(), "https://app.example/a/b?q#f");
  EXPECT_EQ(Url::parse("c d#e", &*base)->href(), "https://app.example/a/c%20d#e");
  EXPECT_EQ(Url::parse("../../../x", &*base)->href(), "https://app.example/x");
  EXPECT_EQ(Url::parse("?z", &*base)->href(), "https://app.example/a/b?z");
  EXPECT_EQ(Url::parse("//other.example", &*base)->href(), "https://other.example/");
  EXPECT_FALSE(Url::parse("x", nullptr));
}

// Origins omit a default port and compare scheme, host and port after parsing, so case differences
// do not matter; a scheme with no tuple origin serializes as "null", and an opaque origin is not
// the same origin even as itself.
TEST(Origin, TupleAndOpaque) {
  auto origin = [](const char* text) { return Url::parse(text)->origin(); };
  EXPECT_EQ(origin("https://a.example:443/x").serialize(), "https://a.example");
  EXPECT_EQ(origin("http://a.example:8080/x").serialize(), "http://a.example:8080");
  EXPECT_EQ(origin("norva://localhost/").serialize(), "null");
  EXPECT_TRUE(origin("https://a.example/").same_origin(origin("HTTPS://A.EXAMPLE:443/other")));
  EXPECT_FALSE(origin("https://a.example/").same_origin(origin("http://a.example/")));
  EXPECT_FALSE(origin("https://a.example/").same_origin(origin("https://a.example:8443/")));
  const Origin opaque = origin("data:text/plain,x");
  EXPECT_TRUE(opaque.opaque);
  EXPECT_FALSE(opaque.same_origin(opaque));
}

// Each valid escape decodes to one byte in either hex case; an escape with non-hex digits or cut
// short stays as literal text.
TEST(PercentDecode, LeavesABrokenEscape) {
  EXPECT_EQ(percent_decode("%41%2f%zz%4%"), "A/%zz%4%");
  EXPECT_EQ(percent_decode("%F0%9F%98%80"), "\xF0\x9F\x98\x80");
}

// A well-started but truncated sequence yields one replacement character, while bytes that cannot
// belong to any valid sequence yield one each, which is why the expected counts differ.
TEST(Utf8WithReplacement, OneReplacementPerMaximalSubpart) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"caf\xC3\xA9", "caf\xC3\xA9"},
      {"a\xFF" "b", "a\xEF\xBF\xBD" "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\xF0\x9F\x98", "\xEF\xBF\xBD"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(utf8_with_replacement(input), expected);
}

TEST(Url, ReadsInputThatIsNotUtf8AsReplacementCharacters) {
  // Invalid input is replaced first, and the replacement character is then percent-encoded in the
  // path.
  EXPECT_EQ(Url::parse("https://a.example/\xFF")->pathname(), "/%EF%BF%BD");
}

}  // namespace
}  // namespace norva
