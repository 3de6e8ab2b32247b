#pragma once
// Reading UTF-8 one character at a time, as the encoding standard's decoder
// does: a sequence is valid when its lead byte and continuation bytes are
// those UTF-8 allows (no overlong form, no surrogate, nothing above
// U+10FFFF); an invalid one ends at the first byte that cannot continue it.

#include <cstddef>
#include <string_view>

namespace norva {

struct Utf8Step {
  std::size_t length;  // bytes the character takes, or the invalid sequence to skip (at least 1)
  bool valid;
};

inline Utf8Step utf8_step(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return {1, true};
  std::size_t need = 0;
  unsigned char low = 0x80, high = 0xBF;  // bounds of the second byte
  if (b >= 0xC2 && b <= 0xDF) {
    need = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    need = 2;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    need = 3;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t j = i + 1;
  for (std::size_t k = 0; k < need && j < s.size(); ++k, ++j) {
    const auto c = static_cast<unsigned char>(s[j]);
    if (c < (k == 0 ? low : 0x80) || c > (k == 0 ? high : 0xBF)) break;
  }
  return {j - i, j - i == need + 1};
}

}  // namespace norva
