#pragma once
// Static perfect-hash maps, laid out ahead of time (see phf_builder.hpp) and
// read without allocating; usable in constant expressions.

#include <cstdint>
#include <span>
#include <string_view>
#include <utility>

#include "norva/assets/siphash.hpp"

namespace norva {

// (d1, d2): the displacement pair of one bucket.
using PhfDisplacement = std::pair<std::uint32_t, std::uint32_t>;

// The three values a key's 128-bit hash gives: g picks the bucket, f1 and f2
// place the key within the entries.
struct PhfHashes {
  std::uint32_t g = 0;
  std::uint32_t f1 = 0;
  std::uint32_t f2 = 0;
};

constexpr PhfHashes phf_hashes(std::uint64_t table_key, std::string_view key) {
  const SipHash128 h = siphash13_128(table_key, key);
  return {static_cast<std::uint32_t>(h.low >> 32), static_cast<std::uint32_t>(h.low),
          static_cast<std::uint32_t>(h.high)};
}

// The entry index for a key: (d2 + f1 * d1 + f2) mod entries, wrapping in
// 32 bits, as generator and lookup must agree.
constexpr std::uint32_t phf_index(const PhfHashes& h, PhfDisplacement d, std::uint32_t entries) {
  return (d.second + h.f1 * d.first + h.f2) % entries;
}

// K is a text key (compared by length and bytes); V is the stored value.
template <class K, class V>
struct PhfMap {
  using Entry = std::pair<K, V>;

  std::uint64_t key = 0;
  std::span<const PhfDisplacement> disps;
  std::span<const Entry> entries;

  constexpr const V* get(std::string_view k) const {
    // A map without displacements is empty; nothing is hashed. The entry
    // check only guards a malformed map against a division by zero.
    if (disps.empty() || entries.empty()) return nullptr;
    const PhfHashes h = phf_hashes(key, k);
    const PhfDisplacement d = disps[h.g % static_cast<std::uint32_t>(disps.size())];
    const Entry& e = entries[phf_index(h, d, static_cast<std::uint32_t>(entries.size()))];
    return std::string_view(e.first) == k ? &e.second : nullptr;
  }

  constexpr std::size_t size() const { return entries.size(); }
  constexpr bool empty() const { return entries.empty(); }
  // Stored order.
  constexpr auto begin() const { return entries.begin(); }
  constexpr auto end() const { return entries.end(); }
};

}  // namespace norva
