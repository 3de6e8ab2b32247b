#pragma once
// The icon files of icons/, each rendered from the drawing, and the pixel
// list the program compiles in. Shared by the generator and its tests.

#include <string>
#include <utility>
#include <vector>

#include "src/context/icon.hpp"
#include "tools/icon_art.hpp"
#include "tools/image_files.hpp"

namespace quillmarsh::icon_files {

inline image_files::Bytes png_of_side(std::uint32_t side) {
  return image_files::png_encode(icon_art::draw_default_icon(side), side, side);
}

// (file name within icons/, contents), in the configuration's order.
inline std::vector<std::pair<std::string, image_files::Bytes>> icon_files() {
  using namespace image_files;
  const SizedPng ico_images[] = {{16, png_of_side(16)},  {24, png_of_side(24)},   {32, png_of_side(32)},
                                 {48, png_of_side(48)},  {64, png_of_side(64)},   {128, png_of_side(128)},
                                 {256, png_of_side(256)}};
  // Types by pixel side: 16 icp4, 32 icp5 and ic11 (16@2x), 64 ic12 (32@2x),
  // 128 ic07, 256 ic08 and ic13 (128@2x), 512 ic09 and ic14 (256@2x),
  // 1024 ic10 (512@2x).
  const IcnsEntry icns_entries[] = {{"icp4", png_of_side(16)},  {"icp5", png_of_side(32)},  {"ic11", png_of_side(32)},
                                    {"ic12", png_of_side(64)},  {"ic07", png_of_side(128)}, {"ic13", png_of_side(256)},
                                    {"ic08", png_of_side(256)}, {"ic14", png_of_side(512)}, {"ic09", png_of_side(512)},
                                    {"ic10", png_of_side(1024)}};
  return {
      {"32x32.png", png_of_side(32)},
      {"128x128.png", png_of_side(128)},
      {"128x128@2x.png", png_of_side(256)},
      {"icon.icns", icns_pack(icns_entries)},
      {"icon.ico", ico_pack(ico_images)},
      {"icon.png", png_of_side(512)},
  };
}

// The 32 x 32 pixels as the body of a C++ byte array initialiser.
inline std::string program_pixels_source() {
  const auto pixels = icon_art::draw_default_icon(kDefaultIconSide);
  std::string out = "// Generated from tools/icon_art.hpp; do not edit.\n";
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    out += std::to_string(pixels[i]);
    out += (i % 16 == 15) ? ",\n" : ", ";
  }
  return out;
}

}  // namespace quillmarsh::icon_files
