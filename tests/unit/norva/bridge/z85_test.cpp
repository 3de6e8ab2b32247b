/*
 * Tests z85_encode. It maps each four bytes to five characters, returns an empty string for empty
 * input, and returns no value when the length is not a multiple of four.
 */
#include "norva/bridge/z85.hpp"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace norva::bridge {
namespace {

TEST(Z85, EncodesTheReferenceVectorGivenTwice) {
  const std::array<std::uint8_t, 16> bytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B,
                                              0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  auto text = z85_encode(bytes);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "HelloWorldHelloWorld");
}

TEST(Z85, EncodesTheExtremesOfAGroup) {
  const std::array<std::uint8_t, 8> bytes = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // Eight bytes form two groups, encoded in order. The all-zero group gives five '0' characters.
  EXPECT_EQ(z85_encode(bytes).value(), "00000%nSc0");
  EXPECT_EQ(z85_encode(std::span<const std::uint8_t>()).value(), "");
}

TEST(Z85, RefusesALengthNotAMultipleOfFour) {
  const std::vector<std::uint8_t> bytes(5, 1);
  EXPECT_FALSE(z85_encode(bytes).has_value());
}

}  // namespace
}  // namespace norva::bridge
