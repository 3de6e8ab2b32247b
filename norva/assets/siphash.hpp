#pragma once
// SipHash (Aumasson and Bernstein) in its 128-bit output form, usable in
// constant expressions so perfect-hash tables can be checked at compile time.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace norva {

// The two 64-bit output words; `low` is the first word SipHash produces
// (bytes 0..7 of the output in little-endian order), `high` the second.
struct SipHash128 {
  std::uint64_t low = 0;
  std::uint64_t high = 0;
  bool operator==(const SipHash128&) const = default;
};

namespace detail {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  constexpr void round() {
    v0 += v1;
    v1 = std::rotl(v1, 13);
    v1 ^= v0;
    v0 = std::rotl(v0, 32);
    v2 += v3;
    v3 = std::rotl(v3, 16);
    v3 ^= v2;
    v0 += v3;
    v3 = std::rotl(v3, 21);
    v3 ^= v0;
    v2 += v1;
    v1 = std::rotl(v1, 17);
    v1 ^= v2;
    v2 = std::rotl(v2, 32);
  }
  constexpr std::uint64_t fold() const { return v0 ^ v1 ^ v2 ^ v3; }
};

// SipHash-C-D keyed by (k0, k1). `wide` selects the 128-bit output; the
// 64-bit form is kept for checking against published values.
template <int C, int D>
constexpr SipHash128 siphash(std::uint64_t k0, std::uint64_t k1, std::string_view bytes, bool wide) {
  SipState s{k0 ^ 0x736f6d6570736575ULL, k1 ^ 0x646f72616e646f6dULL, k0 ^ 0x6c7967656e657261ULL,
             k1 ^ 0x7465646279746573ULL};
  if (wide) s.v1 ^= 0xee;

  auto compress = [&s](std::uint64_t m) {
    s.v3 ^= m;
    for (int i = 0; i < C; ++i) s.round();
    s.v0 ^= m;
  };
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t m = 0;
    for (std::size_t j = 0; j < 8; ++j) m |= std::uint64_t(static_cast<unsigned char>(bytes[i + j])) << (8 * j);
    compress(m);
  }
  std::uint64_t last = std::uint64_t(n & 0xff) << 56;
  for (std::size_t j = 0; i + j < n; ++j) last |= std::uint64_t(static_cast<unsigned char>(bytes[i + j])) << (8 * j);
  compress(last);

  s.v2 ^= wide ? 0xee : 0xff;
  for (int r = 0; r < D; ++r) s.round();
  SipHash128 out{s.fold(), 0};
  if (!wide) return out;
  s.v1 ^= 0xdd;
  for (int r = 0; r < D; ++r) s.round();
  out.high = s.fold();
  return out;
}

}  // namespace detail

// SipHash-1-3 with 128-bit output. A 64-bit table key becomes the SipHash
// key (k0 = key, k1 = 0).
constexpr SipHash128 siphash13_128(std::uint64_t key, std::string_view bytes) {
  return detail::siphash<1, 3>(key, 0, bytes, true);
}

}  // namespace norva
