#pragma once
// The default window icon: 32 x 32 pixels of 8-bit RGBA (not premultiplied,
// rows top down), compiled in as constant data rendered from
// tools/icon_art.hpp at build time.

#include <cstdint>
#include <span>

namespace quillmarsh {

inline constexpr std::uint32_t kDefaultIconSide = 32;

std::span<const std::uint8_t, 4096> default_icon_rgba();

}  // namespace quillmarsh
