#pragma once
// Embedded web assets behind four operations. Keys are paths beginning with
// "/"; values are stored Brotli-compressed in static perfect-hash maps.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norva/assets/phf.hpp"

namespace norva {

class AssetTable {
 public:
  using CompressedMap = PhfMap<std::string_view, std::span<const std::uint8_t>>;
  using CspMap = PhfMap<std::string_view, std::span<const std::string_view>>;

  AssetTable() = default;  // empty
  AssetTable(CompressedMap assets, std::span<const std::string_view> global_hashes, CspMap html_hashes)
      : assets_(assets), global_hashes_(global_hashes), html_hashes_(html_hashes) {}

  // Called once by the set-up step; this table does nothing there.
  void setup() const {}
  // Decompresses the asset into a new buffer on a hit. A stored value that
  // does not decode whole is answered as a miss.
  std::optional<std::vector<std::uint8_t>> get(std::string_view key) const;
  // Every entry in stored order, decompressed; one that does not decode is
  // left out.
  std::vector<std::pair<std::string_view, std::vector<std::uint8_t>>> iter() const;
  // The global list followed by the key's own list.
  std::vector<std::string_view> csp_hashes(std::string_view html_key) const;

 private:
  CompressedMap assets_;
  std::span<const std::string_view> global_hashes_;
  CspMap html_hashes_;
};

// A path becomes an asset key by prefixing "/" when it has none.
std::string asset_key(std::string_view path);

}  // namespace norva
