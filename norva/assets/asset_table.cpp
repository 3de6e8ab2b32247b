/*
 * Looks assets up in the compressed map and Brotli-decompresses the stored bytes on every call, so
 * each result is a fresh buffer and nothing is cached; the hash lists for content-security headers
 * come straight from their own maps.
 */
#include "norva/assets/asset_table.hpp"

#include <memory>

#include <brotli/decode.h>

namespace norva {
namespace {

// The stored bytes are made at build time; a stream that does not decode
// whole (corrupt, truncated, trailing bytes) yields nothing rather than a
// part of an asset.
std::optional<std::vector<std::uint8_t>> decompress(std::span<const std::uint8_t> stored) {
  std::unique_ptr<BrotliDecoderState, decltype(&BrotliDecoderDestroyInstance)> state(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr), &BrotliDecoderDestroyInstance);
  if (!state) return std::nullopt;

  constexpr std::size_t kChunk = 64 * 1024;
  std::vector<std::uint8_t> out;
  std::size_t avail_in = stored.size();
  const std::uint8_t* next_in = stored.data();
  BrotliDecoderResult result;
  // Output grows by 64 KiB per decoder call and the unwritten tail is cut after each call, so a
  // 150 KiB asset takes three calls and a final trim of 42 KiB.
  do {
    const std::size_t used = out.size();
    out.resize(used + kChunk);
    std::size_t avail_out = kChunk;
    std::uint8_t* next_out = out.data() + used;
    result = BrotliDecoderDecompressStream(state.get(), &avail_in, &next_in, &avail_out, &next_out, nullptr);
    out.resize(out.size() - avail_out);
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT);

  // NEEDS_MORE_INPUT here means a truncated stream; input left over after SUCCESS means trailing
  // bytes.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || avail_in != 0) return std::nullopt;
  out.shrink_to_fit();
  return out;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> AssetTable::get(std::string_view key) const {
  const auto* stored = assets_.get(key);
  if (!stored) return std::nullopt;
  return decompress(*stored);
}

std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>> AssetTable::iter() const {
  std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>> out;
  out.reserve(assets_.size());
  for (const auto& [key, stored] : assets_) {
    // Entries that fail to decode are dropped, so the result can be shorter than size().
    if (auto bytes = decompress(stored)) out.emplace_back(key, std::move(*bytes));
  }
  return out;
}

std::vector<std::string_view> AssetTable::csp_hashes(std::string_view html_key) const {
  std::vector<std::string_view> out(global_hashes_.begin(), global_hashes_.end());
  if (const auto* own = html_hashes_.get(html_key)) out.insert(out.end(), own->begin(), own->end());
  return out;
}

std::string asset_key(std::string_view path) {
  // The empty path gives "/".
  if (path.starts_with('/')) return std::string(path);
  return "/" + std::string(path);
}

}  // namespace norva
