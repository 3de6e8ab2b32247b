#pragma once
// Header numbers of the bridge: an unsigned 32-bit decimal, with at most one
// leading "+". Empty text, a sign alone, "-", any other character and values
// above 4294967295 are not numbers.

#include <cstdint>
#include <optional>
#include <string_view>

namespace norva {

constexpr std::optional<std::uint32_t> parse_u32_decimal(std::string_view text) {
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFFFFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace norva
