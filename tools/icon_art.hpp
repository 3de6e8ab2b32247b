#pragma once
// The default window icon as a drawing, rendered at any size. The program
// carries its 32 x 32 rendering as constant data and the icon files are
// renderings of it, so this is the one place the image is defined.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace quillmarsh::icon_art {

struct Rgb {
  double r, g, b;
};

inline constexpr Rgb kLavender{227, 211, 255};
inline constexpr Rgb kViolet{61, 0, 166};
inline constexpr Rgb kPink{255, 49, 155};

// Geometry on a 32-unit canvas. At 32 px the corner radius leaves exactly
// five fully transparent pixels in each corner; the discs' pixel bounding
// boxes are columns and rows 7..20 (violet) and 12..25 (pink).
inline constexpr double kCanvas = 32.0;
inline constexpr double kCornerRadius = 6.1;
inline constexpr double kDiscRadius = 7.0;
inline constexpr double kVioletCentre = 14.0;
inline constexpr double kPinkCentre = kVioletCentre + 5.0;

// Coverage of a pixel from the signed distance (in pixels) of its centre to
// a shape's edge: a one-pixel ramp gives the anti-aliased edge.
inline double coverage(double signed_distance_px) { return std::clamp(0.5 - signed_distance_px, 0.0, 1.0); }

// Distances use sqrt rather than hypot: sqrt is exactly rounded everywhere,
// so every build renders the same bytes.
inline double rounded_square_distance(double x, double y) {
  const double cx = std::clamp(x, kCornerRadius, kCanvas - kCornerRadius);
  const double cy = std::clamp(y, kCornerRadius, kCanvas - kCornerRadius);
  return std::sqrt((x - cx) * (x - cx) + (y - cy) * (y - cy)) - kCornerRadius;
}

inline double disc_distance(double x, double y, double centre) {
  return std::sqrt((x - centre) * (x - centre) + (y - centre) * (y - centre)) - kDiscRadius;
}

// RGBA, 8 bits each, not premultiplied, rows top down; size x size pixels.
inline std::vector<std::uint8_t> draw_default_icon(std::uint32_t size) {
  std::vector<std::uint8_t> out;
  out.reserve(std::size_t(size) * size * 4);
  const double units_per_px = kCanvas / size;
  auto byte = [](double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))); };

  for (std::uint32_t row = 0; row < size; ++row) {
    for (std::uint32_t col = 0; col < size; ++col) {
      const double x = (col + 0.5) * units_per_px;
      const double y = (row + 0.5) * units_per_px;
      // Back to front, in premultiplied colour: the square, then the pink
      // disc, then the violet disc over it.
      double r = 0, g = 0, b = 0, a = 0;
      auto paint = [&](const Rgb& c, double cover) {
        r = c.r * cover + r * (1 - cover);
        g = c.g * cover + g * (1 - cover);
        b = c.b * cover + b * (1 - cover);
        a = cover + a * (1 - cover);
      };
      paint(kLavender, coverage(rounded_square_distance(x, y) / units_per_px));
      paint(kPink, coverage(disc_distance(x, y, kPinkCentre) / units_per_px));
      paint(kViolet, coverage(disc_distance(x, y, kVioletCentre) / units_per_px));
      // Transparent pixels keep the square's colour, so a scaler that does
      // not premultiply draws no dark fringe.
      const Rgb straight = a > 0 ? Rgb{r / a, g / a, b / a} : kLavender;
      out.insert(out.end(), {byte(straight.r), byte(straight.g), byte(straight.b), byte(a * 255)});
    }
  }
  return out;
}

}  // namespace quillmarsh::icon_art
