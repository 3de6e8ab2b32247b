/*
 * Builds icon files byte by byte: png_encode wraps RGBA rows in a PNG whose single IDAT chunk
 * comes from zlib_compress, and ico_pack and icns_pack then concatenate finished PNGs behind their
 * container headers. zlib_compress writes through a BitWriter and ends with the adler32 trailer,
 * while png_chunk closes every chunk with crc32. All multi-byte fields are appended as big endian
 * except the ICO fields, which are little endian.
 */
#pragma once
// Writers for the icon files: PNG (RGBA, 8 bits), and the ICO and ICNS
// containers holding PNG images. Only what the icon files need.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace quillmarsh::image_files {

using Bytes = std::vector<std::uint8_t>;

inline std::uint32_t crc32(std::span<const std::uint8_t> data, std::uint32_t crc = 0) {
  // The 256-entry table is built once, on the first call, and reused; each entry is the remainder
  // of one byte value after eight shift-and-xor steps.
  static const auto table = [] {
    std::array<std::uint32_t, 256> t{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  // Inverting on entry and exit lets a caller pass a previous result as crc to continue a checksum
  // over more data; the default of 0 starts a fresh one.
  crc = ~crc;
  for (std::uint8_t b : data) crc = table[(crc ^ b) & 0xff] ^ (crc >> 8);
  return ~crc;
}

inline std::uint32_t adler32(std::span<const std::uint8_t> data) {
  std::uint32_t a = 1, b = 0;
  for (std::uint8_t byte : data) {
    // Taking both sums modulo 65521 after every byte keeps them below 16 bits, so b fits in the
    // top half of the result.
    a = (a + byte) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

inline void put_be32(Bytes& out, std::uint32_t v) {
  out.insert(out.end(), {std::uint8_t(v >> 24), std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)});
}
inline void put_le16(Bytes& out, std::uint16_t v) { out.insert(out.end(), {std::uint8_t(v), std::uint8_t(v >> 8)}); }
inline void put_le32(Bytes& out, std::uint32_t v) {
  put_le16(out, std::uint16_t(v));
  put_le16(out, std::uint16_t(v >> 16));
}

// Deflate bits go out least significant first; Huffman codes most
// significant first.
class BitWriter {
 public:
  explicit BitWriter(Bytes& out) : out_(out) {}
  void bits(std::uint32_t value, int count) {
    // fill_ is always below 8 between calls and count is at most 32, so the shifted value fits in
    // the 64-bit accumulator.
    acc_ |= std::uint64_t(value) << fill_;
    fill_ += count;
    for (; fill_ >= 8; fill_ -= 8, acc_ >>= 8) out_.push_back(std::uint8_t(acc_));
  }
  // Reverses the low length bits so the most significant bit goes out first: code 0b110 of length
  // 3 is written as 0b011.
  void code(std::uint32_t code, int length) {
    std::uint32_t reversed = 0;
    for (int i = 0; i < length; ++i) reversed |= ((code >> i) & 1) << (length - 1 - i);
    bits(reversed, length);
  }
  // Pads the last partial byte with zero bits; it must run before bytes are appended to out
  // directly, as the adler32 trailer is.
  void flush() {
    if (fill_ > 0) out_.push_back(std::uint8_t(acc_));
    acc_ = 0;
    fill_ = 0;
  }

 private:
  Bytes& out_;
  std::uint64_t acc_ = 0;
  int fill_ = 0;
};

// A zlib stream of one fixed-Huffman deflate block. Matches are looked for
// only at the given distances: for an image, the previous pixel and the row
// above, which is where a flat drawing repeats itself.
inline Bytes zlib_compress(std::span<const std::uint8_t> data, std::span<const std::size_t> distances) {
  static constexpr std::uint16_t kLengthBase[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                                  31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
  static constexpr std::uint8_t kLengthExtra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                  2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
  static constexpr std::uint16_t kDistBase[] = {1,   2,   3,   4,    5,    7,    9,    13,   17,    25,
                                                33,  49,  65,  97,   129,  193,  257,  385,  513,   769,
                                                1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
  static constexpr std::uint8_t kDistExtra[] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                                6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
  auto symbol = [](BitWriter& w, unsigned s) {
    if (s < 144) w.code(0x30 + s, 8);
    else if (s < 256) w.code(0x190 + s - 144, 9);
    else if (s < 280) w.code(s - 256, 7);
    else w.code(0xc0 + s - 280, 8);
  };
  // Index of the last table entry not above v: a length of 12 gives index 8 (base 11), so one
  // extra bit carries the value 1.
  auto last_at_most = [](const auto& table, unsigned v) {
    unsigned i = 0;
    while (i + 1 < std::size(table) && table[i + 1] <= v) ++i;
    return i;
  };

  Bytes out = {0x78, 0x01};
  BitWriter w(out);
  w.bits(1, 1);  // final block
  w.bits(1, 2);  // fixed Huffman codes
  for (std::size_t i = 0; i < data.size();) {
    std::size_t best_len = 0, best_dist = 0;
    for (std::size_t d : distances) {
      // A distance beyond i would reach before the data's start. A distance shorter than the match
      // is allowed: with d of 4, one repeated pixel can extend the match up to 258 bytes.
      if (d == 0 || d > i || d > 32768) continue;
      std::size_t len = 0;
      while (len < 258 && i + len < data.size() && data[i + len] == data[i + len - d]) ++len;
      if (len > best_len) best_len = len, best_dist = d;
    }
    // Runs shorter than three bytes cannot be coded as a match, so the byte goes out as a literal.
    if (best_len < 3) {
      symbol(w, data[i++]);
      continue;
    }
    const unsigned lc = last_at_most(kLengthBase, unsigned(best_len));
    symbol(w, 257 + lc);
    w.bits(unsigned(best_len) - kLengthBase[lc], kLengthExtra[lc]);
    const unsigned dc = last_at_most(kDistBase, unsigned(best_dist));
    // Fixed-Huffman distance codes are plain 5-bit codes. Distance 129 (the pixel above in a
    // 32-pixel-wide image) gives code 14 with six extra bits of 0.
    w.code(dc, 5);
    w.bits(unsigned(best_dist) - kDistBase[dc], kDistExtra[dc]);
    i += best_len;
  }
  symbol(w, 256);
  w.flush();
  put_be32(out, adler32(data));
  return out;
}

inline void png_chunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
  put_be32(out, std::uint32_t(data.size()));
  // The CRC covers the type and data but not the length, hence the offset taken after the length
  // is written.
  const std::size_t start = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, crc32(std::span(out).subspan(start)));
}

// 8-bit RGBA, no interlace, every row with filter type 0.
inline Bytes png_encode(std::span<const std::uint8_t> rgba, std::uint32_t width, std::uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes header;
  put_be32(header, width);
  put_be32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  png_chunk(out, "IHDR", header);

  // rgba must hold width × height × 4 bytes; each raw row gets a leading filter byte, so the pixel
  // above lies stride + 1 bytes back.
  const std::size_t stride = std::size_t(width) * 4;
  Bytes raw;
  raw.reserve((stride + 1) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    raw.push_back(0);
    raw.insert(raw.end(), rgba.begin() + y * stride, rgba.begin() + (y + 1) * stride);
  }
  const std::size_t distances[] = {4, stride + 1};
  png_chunk(out, "IDAT", zlib_compress(raw, distances));
  png_chunk(out, "IEND", {});
  return out;
}

struct SizedPng {
  std::uint32_t size;  // square side in pixels
  Bytes png;
};

// Each entry a PNG image; a side of 256 is written as 0, as the format asks.
inline Bytes ico_pack(std::span<const SizedPng> images) {
  Bytes out;
  put_le16(out, 0);
  put_le16(out, 1);
  put_le16(out, std::uint16_t(images.size()));
  // Image data starts after the 6-byte header and one 16-byte entry per image: 118 for seven
  // images.
  std::uint32_t offset = 6 + 16 * std::uint32_t(images.size());
  for (const auto& image : images) {
    const auto side = std::uint8_t(image.size >= 256 ? 0 : image.size);
    out.insert(out.end(), {side, side, 0, 0});
    put_le16(out, 1);   // colour planes
    put_le16(out, 32);  // bits per pixel
    put_le32(out, std::uint32_t(image.png.size()));
    put_le32(out, offset);
    offset += std::uint32_t(image.png.size());
  }
  for (const auto& image : images) out.insert(out.end(), image.png.begin(), image.png.end());
  return out;
}

struct IcnsEntry {
  std::string_view type;  // four characters, e.g. "ic07"
  Bytes png;
};

inline Bytes icns_pack(std::span<const IcnsEntry> entries) {
  Bytes body;
  for (const auto& e : entries) {
    body.insert(body.end(), e.type.begin(), e.type.end());
    // Each entry's length counts its own 8 bytes of type and length, as the file length at the end
    // counts the 8-byte file header.
    put_be32(body, std::uint32_t(e.png.size() + 8));
    body.insert(body.end(), e.png.begin(), e.png.end());
  }
  Bytes out = {'i', 'c', 'n', 's'};
  put_be32(out, std::uint32_t(body.size() + 8));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace quillmarsh::image_files
