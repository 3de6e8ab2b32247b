#pragma once
// Z85 (ZeroMQ RFC 32): each group of 4 bytes, read as a big-endian unsigned
// 32-bit number, becomes 5 base-85 digits, most significant first.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace norva::bridge {

inline constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

// Fails when the length is not a multiple of 4.
std::expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes);

}  // namespace norva::bridge
