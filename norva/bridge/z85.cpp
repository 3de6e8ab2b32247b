/*
 * Encodes bytes as Z85 four at a time, writing each group's five digits from the last position
 * backwards. Bytes 0, 0, 0, 1 give alphabet indexes 0, 0, 0, 0, 1.
 */
#include "norva/bridge/z85.hpp"

namespace norva::bridge {

std::expected<std::string, std::string> z85_encode(std::span<const std::uint8_t> bytes) {
  if (bytes.size() % 4 != 0) {
    return std::unexpected("Z85 input length " + std::to_string(bytes.size()) + " is not a multiple of 4");
  }
  std::string out(bytes.size() / 4 * 5, '\0');
  for (std::size_t group = 0; group < bytes.size() / 4; ++group) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | bytes[group * 4 + i];
    for (std::size_t digit = 5; digit-- > 0;) {
      out[group * 5 + digit] = kZ85Alphabet[value % 85];
      value /= 85;
    }
  }
  return out;
}

}  // namespace norva::bridge
