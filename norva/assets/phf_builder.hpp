#pragma once
// Lays out a static perfect-hash map (phf.hpp) for a set of keys: the table's
// hash key, one displacement pair per bucket, and which key goes in which
// entry slot. For tests and for a build step that embeds assets.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "norva/assets/phf.hpp"

namespace norva {

struct PhfLayout {
  std::uint64_t key = 0;
  std::vector<PhfDisplacement> disps;
  // order[slot] is the index (into the given keys) of the key stored there.
  std::vector<std::size_t> order;
};

// Deterministic for a given key list. No keys: no displacements, no entries.
// Fails on a repeated key, or (practically never) when no hash key works.
std::expected<PhfLayout, std::string> build_phf(std::span<const std::string_view> keys);

}  // namespace norva
