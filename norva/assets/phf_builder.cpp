/*
 * Finds a perfect-hash layout by trying hash keys from a fixed sequence until one lets try_layout
 * give every key its own entry slot. try_layout hashes each key once, groups the keys into buckets
 * by g, and for each bucket, fullest first, searches for a displacement pair whose slots are all
 * free; build_phf checks the input before any search.
 */
#include "norva/assets/phf_builder.hpp"

#include <algorithm>
#include <limits>
#include <numeric>
#include <optional>

namespace norva {
namespace {

// Keys per bucket on average: few enough that a bucket finds free slots fast.
constexpr std::size_t kKeysPerBucket = 5;
constexpr int kMaxTableKeys = 64;

// A fixed sequence of candidate hash keys keeps the layout reproducible.
std::uint64_t next_candidate(std::uint64_t& state) {
  // The state starts at 0 in build_phf, so every run tries the same candidates in the same order.
  std::uint64_t z = (state += 0x9e3779b97f4a7c15ULL);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
  return z ^ (z >> 31);
}

std::optional<PhfLayout> try_layout(std::uint64_t table_key, std::span<const std::string_view> keys) {
  const auto n = static_cast<std::uint32_t>(keys.size());
  // Ceiling of n / 5: 12 keys give 3 buckets. build_phf never passes an empty list, so the modulo
  // below has a nonzero divisor.
  const auto bucket_count = static_cast<std::uint32_t>((keys.size() + kKeysPerBucket - 1) / kKeysPerBucket);

  std::vector<PhfHashes> hashes;
  hashes.reserve(n);
  std::vector<std::vector<std::size_t>> buckets(bucket_count);
  for (std::size_t i = 0; i < n; ++i) {
    hashes.push_back(phf_hashes(table_key, keys[i]));
    buckets[hashes.back().g % bucket_count].push_back(i);
  }
  // The fullest buckets go first, while most slots are still free.
  std::vector<std::uint32_t> by_size(bucket_count);
  std::iota(by_size.begin(), by_size.end(), 0u);
  std::stable_sort(by_size.begin(), by_size.end(),
                   [&](std::uint32_t a, std::uint32_t b) { return buckets[a].size() > buckets[b].size(); });

  constexpr std::size_t kFree = std::numeric_limits<std::size_t>::max();
  PhfLayout layout{table_key, std::vector<PhfDisplacement>(bucket_count), std::vector<std::size_t>(n, kFree)};
  // try_mark[slot] == attempt marks slots taken by the current attempt.
  std::vector<std::uint64_t> try_mark(n, 0);
  // A fresh attempt number voids all older marks without clearing them; a mark also catches two
  // keys of one bucket landing in the same slot.
  std::uint64_t attempt = 0;
  std::vector<std::uint32_t> placed;

  for (std::uint32_t b : by_size) {
    const auto& bucket = buckets[b];
    // Buckets are sorted by size, so all the rest are empty too and keep the pair (0, 0).
    if (bucket.empty()) break;
    bool done = false;
    for (std::uint32_t d1 = 0; d1 < n && !done; ++d1) {
      for (std::uint32_t d2 = 0; d2 < n && !done; ++d2) {
        ++attempt;
        placed.clear();
        bool fits = true;
        for (std::size_t k : bucket) {
          const std::uint32_t slot = phf_index(hashes[k], {d1, d2}, n);
          if (layout.order[slot] != kFree || try_mark[slot] == attempt) {
            fits = false;
            break;
          }
          try_mark[slot] = attempt;
          placed.push_back(slot);
        }
        if (!fits) continue;
        layout.disps[b] = {d1, d2};
        for (std::size_t j = 0; j < bucket.size(); ++j) layout.order[placed[j]] = bucket[j];
        done = true;
      }
    }
    // None of the n * n pairs fit, so this table key fails and build_phf tries the next one.
    if (!done) return std::nullopt;
  }
  return layout;
}

}  // namespace

std::expected<PhfLayout, std::string> build_phf(std::span<const std::string_view> keys) {
  if (keys.empty()) return PhfLayout{};
  if (keys.size() > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected("too many keys for a perfect-hash map");
  }
  // The sorted copy only detects repeats; the search keeps the caller's order, so order[slot]
  // indexes the given keys.
  std::vector<std::string_view> sorted(keys.begin(), keys.end());
  std::sort(sorted.begin(), sorted.end());
  if (auto dup = std::adjacent_find(sorted.begin(), sorted.end()); dup != sorted.end()) {
    return std::unexpected("repeated key `" + std::string(*dup) + "`");
  }
  std::uint64_t state = 0;
  for (int i = 0; i < kMaxTableKeys; ++i) {
    if (auto layout = try_layout(next_candidate(state), keys)) return std::move(*layout);
  }
  return std::unexpected("no perfect hash found for " + std::to_string(keys.size()) + " keys");
}

}  // namespace norva
