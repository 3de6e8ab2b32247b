/*
 * Checks the templated SipHash against reference vectors for the 2-4 rounds with key bytes 00 to
 * 0f, in 64-bit and 128-bit output. The 1-3 rounds are checked with a zero key, and siphash13_128
 * must equal the wide 1-3 hash that takes its argument as k0 and zero as k1, at run time and in a
 * static_assert.
 */
#include "norva/assets/siphash.hpp"

#include <string>

#include <gtest/gtest.h>

namespace norva {
namespace {

// Key 00 01 .. 0f as the reference vectors use it.
constexpr std::uint64_t kK0 = 0x0706050403020100ULL;
constexpr std::uint64_t kK1 = 0x0f0e0d0c0b0a0908ULL;

// wide selects 128-bit output; the narrow checks compare only low.
SipHash128 sip24(std::string_view bytes, bool wide) { return detail::siphash<2, 4>(kK0, kK1, bytes, wide); }
SipHash128 sip13(std::uint64_t k0, std::string_view bytes, bool wide) {
  return detail::siphash<1, 3>(k0, 0, bytes, wide);
}

// Bytes 0, 1, ..., n-1, the message form the reference vectors use.
std::string counting_bytes(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>(i);
  return s;
}

TEST(SipHash, MatchesReferenceVectorsOfTheTwoFourVariant) {
  EXPECT_EQ(sip24("", false).low, 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(sip24(counting_bytes(15), false).low, 0xa129ca6149be45e5ULL);

  EXPECT_EQ(sip24("", true), (SipHash128{0xe6a825ba047f81a3ULL, 0x930255c71472f66dULL}));
  EXPECT_EQ(sip24(counting_bytes(1), true),
            (SipHash128{0x44af996bd8c187daULL, 0x45fc229b11597634ULL}));
}

// The one-three rounds with a zero key, as a widely deployed string hash
// computes them (short, exact-block and multi-block inputs).
TEST(SipHash, OneThreeRoundsMatchKnownValues) {
  struct Case {
    const char* text;
    std::uint64_t hash;
  };
  const Case cases[] = {
      {"abc", 0xc03bc3a0042630f2ULL},
      {"hello world!", 0x0ba7c0aefd09fad0ULL},
      {"0123456789abcdef0", 0xf738bb4f30801228ULL},
  };
  // Three inputs cover a short message, one of exactly twelve bytes and one of seventeen bytes
  // that spans more than two blocks.
  for (const auto& c : cases) EXPECT_EQ(sip13(0, c.text, false).low, c.hash) << c.text;
}

TEST(SipHash, TableKeyIsTheFirstHalfOfTheSipKey) {
  // Different first halves of the key must give different hashes.
  EXPECT_EQ(siphash13_128(kK0, "abc"), sip13(kK0, "abc", true));
  EXPECT_NE(siphash13_128(1, "abc"), siphash13_128(2, "abc"));
  // Holds at compile time, so siphash13_128 can be evaluated in constant expressions.
  static_assert(siphash13_128(7, "index.html") == detail::siphash<1, 3>(7, 0, "index.html", true));
}

}  // namespace
}  // namespace norva
