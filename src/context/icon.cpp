/*
 * Hands out the compiled-in default icon pixels, 32 x 32 x 4 = 4096 bytes, as a fixed-extent span.
 */
#include "src/context/icon.hpp"

namespace quillmarsh {
namespace {

constexpr std::uint8_t kDefaultIcon[kDefaultIconSide * kDefaultIconSide * 4] = {
#include "context/default_icon_pixels.inc"
};

}  // namespace

std::span<const std::uint8_t, 4096> default_icon_rgba() { return kDefaultIcon; }

}  // namespace quillmarsh
