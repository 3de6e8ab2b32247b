/*
 * Tests SemanticVersion::parse and to_string. Together they read a version as major.minor.patch
 * with optional pre-release and build parts and write the same text back. The file also tests
 * RgbaIcon::check_conversion, which checks an icon's pixel buffer against its width and height.
 * The error cases fix the exact wording: each names the offending character and the part being
 * read when it appeared.
 */
#include "norva/config/product_info.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace norva {
namespace {

TEST(SemanticVersion, ParsesTheProductVersion) {
  auto v = SemanticVersion::parse("0.1.0");
  ASSERT_TRUE(v) << v.error();
  // Equality covers all five fields, with empty strings where the pre-release and build parts are
  // absent.
  EXPECT_EQ(*v, (SemanticVersion{0, 1, 0, "", ""}));
  EXPECT_EQ(v->to_string(), "0.1.0");
}

TEST(SemanticVersion, ParsesValidFormsAndWritesThemBack) {
  struct Case {
    const char* text;
    SemanticVersion version;
  };
  // Pre-release identifiers may start with a digit when they also hold letters (0A), and may be
  // hyphens only. Build metadata may keep leading zeros (01), which a numeric pre-release
  // identifier may not. Each number may reach 18446744073709551615, the largest unsigned 64-bit
  // value.
  const Case cases[] = {
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.0.0-0A.is.legal", {1, 0, 0, "0A.is.legal", ""}},
      {"1.0.0-x-y-z.--", {1, 0, 0, "x-y-z.--", ""}},
      {"1.0.0+0.build.1-rc.10000aaa-kk-0.1", {1, 0, 0, "", "0.build.1-rc.10000aaa-kk-0.1"}},
      {"1.0.0-rc.1+build.01", {1, 0, 0, "rc.1", "build.01"}},
      {"18446744073709551615.0.0", {18446744073709551615ULL, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    auto v = SemanticVersion::parse(c.text);
    ASSERT_TRUE(v) << c.text << ": " << v.error();
    EXPECT_EQ(*v, c.version) << c.text;
    // Getting the exact input back shows to_string adds or normalises nothing.
    EXPECT_EQ(v->to_string(), c.text);
  }
}

TEST(SemanticVersion, DescribesWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  };
  // A character after a finished part is blamed on that part, as with '_' after the pre-release or
  // a second '+' after the build metadata. A control character such as the newline is reported as
  // an escaped hex byte rather than raw.
  const Case cases[] = {
      {"", "empty string, expected a semantic version"},
      {"1", "unexpected end of input while parsing major version number"},
      {"1.2", "unexpected end of input while parsing minor version number"},
      {"1.2.", "unexpected end of input while parsing patch version number"},
      {"1.x.0", "unexpected character 'x' while parsing minor version number"},
      {"v1.0.0", "unexpected character 'v' while parsing major version number"},
      {"1,0.0", "unexpected character ',' while parsing major version number"},
      {"01.0.0", "invalid leading zero in major version number"},
      {"1.0.00", "invalid leading zero in patch version number"},
      {"18446744073709551616.0.0", "value of major version number exceeds the range of a 64-bit number"},
      {"1.0.0 ", "unexpected character ' ' after patch version number"},
      {"1.0.0\n", "unexpected character '\\x0a' after patch version number"},
      {"1.0.0-", "empty identifier segment in pre-release identifier"},
      {"1.0.0-a..b", "empty identifier segment in pre-release identifier"},
      {"1.0.0-01", "invalid leading zero in pre-release identifier"},
      {"1.0.0-a_b", "unexpected character '_' after pre-release identifier"},
      {"1.0.0+", "empty identifier segment in build metadata"},
      {"1.0.0+a+b", "unexpected character '+' after build metadata"},
  };
  for (const auto& c : cases) {
    auto v = SemanticVersion::parse(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_EQ(v.error(), c.error) << c.text;
  }
}

TEST(RgbaIcon, ConversionChecksSidesAndByteCount) {
  struct Case {
    std::size_t bytes;
    std::uint32_t width, height;
    const char* error;  // nullptr: passes
  };
  // The checks run in order: a zero side first, even when the byte count is also zero, then a byte
  // count that is not a multiple of 4, then width times height against the pixel count.
  const Case cases[] = {
      {4096, 32, 32, nullptr},
      {4, 1, 1, nullptr},
      {4096, 0, 32, "icon width or height must be non-zero"},
      {0, 0, 0, "icon width or height must be non-zero"},
      {4095, 32, 32, "icon bytes must be divisible by 4"},
      {4092, 32, 32, "icon size does not match width x height"},
      {16, 65536, 65536, "icon size does not match width x height"},  // no 32-bit wrap to a match
  };
  for (const auto& c : cases) {
    const RgbaIcon icon{std::vector<std::uint8_t>(c.bytes), c.width, c.height};
    auto r = icon.check_conversion();
    if (c.error) {
      ASSERT_FALSE(r) << c.bytes;
      EXPECT_EQ(r.error(), c.error);
    } else {
      EXPECT_TRUE(r) << c.bytes;
    }
  }
  // borrowed wraps an existing buffer, here a constant 8 bytes for 2 by 1 pixels, and must pass
  // the same check.
  const std::uint8_t constant[8] = {};
  EXPECT_TRUE(RgbaIcon::borrowed(constant, 2, 1).check_conversion());
}

}  // namespace
}  // namespace norva
