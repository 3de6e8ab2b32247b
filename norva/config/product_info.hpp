#pragma once
// What the product says about itself, and its default window icon.

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace norva {

// Semantic Versioning 2.0.0.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre;    // pre-release identifiers, dot-joined; empty when none
  std::string build;  // build metadata; empty when none

  static std::expected<SemanticVersion, std::string> parse(std::string_view text);
  std::string to_string() const;
  bool operator==(const SemanticVersion&) const = default;
};

struct ProductInfo {
  std::string name;
  SemanticVersion version;
  std::string_view authors;
  std::string_view description;
  std::string_view package_name;
};

// 8-bit RGBA, not premultiplied, rows top down. Borrows constant data or owns.
struct RgbaIcon {
  std::variant<std::span<const std::uint8_t>, std::vector<std::uint8_t>> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;

  static RgbaIcon borrowed(std::span<const std::uint8_t> bytes, std::uint32_t w, std::uint32_t h) {
    return {bytes, w, h};
  }
  std::span<const std::uint8_t> bytes() const {
    if (auto* s = std::get_if<0>(&pixels)) return *s;
    return std::get<1>(pixels);
  }
  // Checks the icon can be handed to the windowing layer: non-zero sides,
  // a byte count divisible by 4 and equal to 4 x width x height.
  std::expected<void, std::string> check_conversion() const;
};

}  // namespace norva
