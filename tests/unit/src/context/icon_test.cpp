#include "src/context/icon.hpp"

#include <algorithm>
#include <array>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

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

TEST(DefaultIcon, IsTheDrawingAtThirtyTwoPixels) {
  static_assert(decltype(default_icon_rgba())::extent == 4096);
  const auto drawn = icon_art::draw_default_icon(32);
  EXPECT_TRUE(std::ranges::equal(default_icon_rgba(), drawn));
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
