#include "src/context/icon.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/support/fixtures.hpp"
#include "tools/icon_art.hpp"
#include "tools/icon_files.hpp"
#include "tools/image_files.hpp"

namespace quillmarsh {
namespace {

using Pixel = std::array<int, 4>;

Pixel pixel(int col, int row) {
  const auto p = default_icon_rgba().subspan(std::size_t(row * 32 + col) * 4, 4);
  return {p[0], p[1], p[2], p[3]};
}

bool in_a_corner_block(int col, int row) { return (col < 3 || col > 28) && (row < 3 || row > 28); }

std::vector<std::uint8_t> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using Colour = std::array<int, 3>;

Colour colour_of(const boost::json::value& rgb) { return fixtures::as<Colour>(rgb); }

// Where a pixel lies relative to the icon's two discs, from the description:
// the violet disc's bounding box, and the pink one offset from it.
struct Geometry {
  double violet_x, violet_y, pink_x, pink_y, radius;

  static Geometry from(const boost::json::value& icon) {
    const auto& violet = icon.at("violet disc");
    const int c0 = fixtures::as<int>(violet.at("columns").at(0)), c1 = fixtures::as<int>(violet.at("columns").at(1));
    const int r0 = fixtures::as<int>(violet.at("rows").at(0)), r1 = fixtures::as<int>(violet.at("rows").at(1));
    const double vx = (c0 + c1 + 1) / 2.0, vy = (r0 + r1 + 1) / 2.0;
    const auto& offset = icon.at("pink disc").at("offset");
    return {vx, vy, vx + fixtures::as<int>(offset.at(0)), vy + fixtures::as<int>(offset.at(1)), (c1 - c0 + 1) / 2.0};
  }
  // Signed distance of the pixel's centre from a disc's edge, in pixels.
  double from_violet(int col, int row) const { return std::hypot(col + 0.5 - violet_x, row + 0.5 - violet_y) - radius; }
  double from_pink(int col, int row) const { return std::hypot(col + 0.5 - pink_x, row + 0.5 - pink_y) - radius; }
};

bool near(const Pixel& p, const Colour& c, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(p[i] - c[i]) > tolerance) return false;
  }
  return true;
}

// Each channel between those of the paints that meet at the pixel.
bool blended(const Pixel& p, std::initializer_list<Colour> paints, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    int lo = 255, hi = 0;
    for (const Colour& c : paints) {
      lo = std::min(lo, c[i]);
      hi = std::max(hi, c[i]);
    }
    if (p[i] < lo - tolerance || p[i] > hi + tolerance) return false;
  }
  return true;
}

// A mix of two paints: the same share of each in every channel.
bool mix_of(const Pixel& p, const Colour& a, const Colour& b, int tolerance) {
  int widest = 0;
  for (int i = 1; i < 3; ++i) {
    if (std::abs(a[i] - b[i]) > std::abs(a[widest] - b[widest])) widest = i;
  }
  const double share = std::clamp(double(p[widest] - b[widest]) / (a[widest] - b[widest]), 0.0, 1.0);
  for (int i = 0; i < 3; ++i) {
    if (std::abs(p[i] - (share * a[i] + (1 - share) * b[i])) > tolerance) return false;
  }
  return true;
}

// Every pixel away from an edge has the colour of the topmost shape under it,
// opaque; edge pixels blend the paints that meet there. Rows run top down and
// channels are red, green, blue, alpha, so a flipped or reordered image fails.
TEST(DefaultIcon, EveryPixelHasTheColourOfTheShapeUnderIt) {
  const boost::json::value icon = fixtures::load("default_window_icon.json");
  const Geometry geometry = Geometry::from(icon);
  const int tolerance = fixtures::as<int>(icon.at("tolerance"));
  const Colour square = colour_of(icon.at("square"));
  const Colour violet = colour_of(icon.at("violet disc").at("colour"));
  const Colour pink = colour_of(icon.at("pink disc").at("colour"));

  int violet_edges = 0, pink_edges = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      SCOPED_TRACE(std::to_string(col) + "," + std::to_string(row));
      const Pixel p = pixel(col, row);
      const double v = geometry.from_violet(col, row), k = geometry.from_pink(col, row);
      const bool near_corner = (col < 6 || col > 25) && (row < 6 || row > 25);
      if (v < -1) {
        EXPECT_TRUE(near(p, violet, tolerance) && p[3] == 255) << "violet";
      } else if (v > 1 && k < -1) {
        EXPECT_TRUE(near(p, pink, tolerance) && p[3] == 255) << "pink";
      } else if (v > 1 && k > 1) {
        // Corner pixels fade out in the square's own colour (not darkened
        // by their alpha).
        if (p[3] > 0) {
          EXPECT_TRUE(near(p, square, tolerance)) << "lavender";
        }
        if (!near_corner) {
          EXPECT_EQ(p[3], 255);
        }
      } else {
        // The paints that meet here: the violet rim over pink or the
        // square, or the pink rim over the square.
        const bool on_pink = k < -1, on_square = k > 1;
        if (std::abs(v) <= 1 && on_pink) {
          EXPECT_TRUE(mix_of(p, violet, pink, tolerance)) << "violet rim on pink";
        } else if (std::abs(v) <= 1 && on_square) {
          EXPECT_TRUE(mix_of(p, violet, square, tolerance)) << "violet rim on the square";
        } else if (v > 1) {
          EXPECT_TRUE(mix_of(p, pink, square, tolerance)) << "pink rim";
        } else {
          EXPECT_TRUE(blended(p, {violet, pink, square}, tolerance)) << "where both rims meet";
        }
        EXPECT_EQ(p[3], 255);
        if (std::abs(v) < 0.5 && !near(p, violet, tolerance)) ++violet_edges;
        if (std::abs(k) < 0.5 && v > 1 && !near(p, pink, tolerance)) ++pink_edges;
      }
    }
  }
  // Anti-aliased: the discs' rims hold blended pixels.
  EXPECT_GT(violet_edges, 8);
  EXPECT_GT(pink_edges, 4);
}

TEST(DefaultIcon, HasTwentyFullyTransparentPixelsFivePerCorner) {
  int corner_counts[4] = {};
  int total = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      if (pixel(col, row)[3] != 0) continue;
      ++total;
      ASSERT_TRUE(in_a_corner_block(col, row)) << col << "," << row;
      ++corner_counts[(col > 16) + 2 * (row > 16)];
    }
  }
  EXPECT_EQ(total, 20);
  for (int c : corner_counts) EXPECT_EQ(c, 5);
  for (auto [col, row] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(pixel(col, row)[3], 0);
}

TEST(DefaultIcon, CornersFadeAndTheRestIsOpaque) {
  // Along the corner's diagonal alpha ramps up; outside the rounded corners
  // (six pixels each way) every pixel is opaque.
  EXPECT_GT(pixel(1, 1)[3], 0);
  EXPECT_LT(pixel(1, 1)[3], 255);
  EXPECT_LT(pixel(0, 0)[3], pixel(1, 1)[3]);
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      const bool near_corner = (col < 6 || col > 25) && (row < 6 || row > 25);
      if (!near_corner) {
        EXPECT_EQ(pixel(col, row)[3], 255) << col << "," << row;
      }
    }
  }
}

TEST(DefaultIcon, ColoursSitWhereTheImagePutsThem) {
  EXPECT_EQ(pixel(4, 16), (Pixel{227, 211, 255, 255}));   // lavender square
  EXPECT_EQ(pixel(10, 10), (Pixel{61, 0, 166, 255}));     // violet disc
  EXPECT_EQ(pixel(16, 16), (Pixel{61, 0, 166, 255}));     // violet over the pink
  EXPECT_EQ(pixel(23, 23), (Pixel{255, 49, 155, 255}));   // pink crescent
  EXPECT_EQ(pixel(27, 27), (Pixel{227, 211, 255, 255}));  // lavender past both
}

TEST(DefaultIcon, DiscsHaveTheirBoundingBoxes) {
  // Violet is the only paint darker in red than the square, pink the only
  // one redder.
  int vmin = 32, vmax = -1, pmin = 32, pmax = -1, pink_pixels = 0;
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < 32; ++col) {
      const Pixel p = pixel(col, row);
      if (p[3] == 255 && p[0] < 227) {
        vmin = std::min({vmin, col, row});
        vmax = std::max({vmax, col, row});
      }
      if (p[3] == 255 && p[0] > 240) {
        ++pink_pixels;
        pmin = std::min({pmin, col, row});
        pmax = std::max({pmax, col, row});
        // Only the lower-right crescent of the pink disc shows.
        EXPECT_GE(col + row, 29) << col << "," << row;
      }
    }
  }
  EXPECT_EQ(vmin, 7);
  EXPECT_EQ(vmax, 20);
  EXPECT_GE(pmin, 12);
  EXPECT_EQ(pmax, 25);
  EXPECT_GT(pink_pixels, 40);
}

TEST(DefaultIcon, RendersAtOtherSizes) {
  for (std::uint32_t side : {16u, 512u}) {
    const auto image = icon_art::draw_default_icon(side);
    ASSERT_EQ(image.size(), std::size_t(side) * side * 4);
    const std::size_t centre = (std::size_t(side / 2) * side + side / 2) * 4;
    EXPECT_EQ(image[centre + 3], 255) << side;
    EXPECT_EQ(image[3], 0) << side;
  }
}

TEST(IconFiles, ThirtyTwoPixelPngHoldsTheProgramsPixels) {
  const auto committed = read_file(std::string(QUILLMARSH_SOURCE_DIR) + "/icons/32x32.png");
  EXPECT_EQ(committed, image_files::png_encode(default_icon_rgba(), 32, 32));
}

TEST(IconFiles, CommittedFilesMatchTheDrawing) {
  for (const auto& [name, bytes] : icon_files::icon_files()) {
    EXPECT_TRUE(read_file(std::string(QUILLMARSH_SOURCE_DIR) + "/icons/" + name) == bytes)
        << "icons/" << name << " is stale: build the quillmarsh_icons target";
  }
}

TEST(ImageFiles, ChecksumsMatchTheirStandardValues) {
  const std::string text = "123456789";
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  EXPECT_EQ(image_files::crc32(bytes), 0xcbf43926u);
  EXPECT_EQ(image_files::adler32(bytes), 0x091e01deu);
}

}  // namespace
}  // namespace quillmarsh
