/*
 * Exercises the perfect hash map. build_phf produces a hash key, displacements and an order for
 * the entries; lay_out stores the entries in that order, and PhfMap::get combines all three to
 * land on one slot and compare the key there. Sizes from 1 to 2000 check that every key is found
 * and near misses are not; determinism, empty and repeated input, a map without displacements,
 * embedded NUL bytes and 32-bit wrap of the slot formula are checked separately.
 */
#include "norva/assets/phf.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norva/assets/phf_builder.hpp"
#include "tests/unit/norva/assets/test_assets.hpp"

namespace norva {
namespace {

using IndexMap = PhfMap<std::string_view, std::size_t>;

// A default map is usable in constant expressions, and get on it yields null at compile time.
constexpr IndexMap kEmptyMap{};
static_assert(kEmptyMap.get("/index.html") == nullptr);

class PhfSizes : public ::testing::TestWithParam<std::size_t> {};

TEST_P(PhfSizes, EveryKeyIsFoundAndNoOtherKeyIs) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < GetParam(); ++i) names.push_back("/assets/file-" + std::to_string(i) + ".js");
  std::vector<std::pair<std::string_view, std::size_t>> items;
  // The value is the key's position in names, so a correct value proves the entry landed in the
  // right slot after reordering.
  for (std::size_t i = 0; i < names.size(); ++i) items.emplace_back(names[i], i);

  const auto storage = test::lay_out(items);
  const IndexMap map = storage.map();
  ASSERT_EQ(map.size(), names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::size_t* found = map.get(names[i]);
    ASSERT_NE(found, nullptr) << names[i];
    EXPECT_EQ(*found, i);
  }
  // Prefixes, extensions and near misses of stored keys.
  for (std::string_view miss : {"", "/", "/assets/file-0", "/assets/file-0.js/", "/assets/file-0.jsx", "assets/file-0.js"}) {
    // Prefixes, extensions and near misses must not be found.
    EXPECT_EQ(map.get(miss), nullptr) << miss;
  }
}

// The generator gives test names such as 100_keys.
INSTANTIATE_TEST_SUITE_P(Sizes, PhfSizes, ::testing::Values(1, 2, 5, 6, 100, 2000),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                           return std::to_string(info.param) + "_keys";
                         });

TEST(PhfBuilder, IsDeterministic) {
  const std::vector<std::string_view> keys = {"/a", "/b", "/c", "/index.html", "/app.js", "/app.css"};
  auto first = build_phf(keys);
  auto second = build_phf(keys);
  ASSERT_TRUE(first && second);
  // The same keys must give the same hash key, displacements and order, so a table generated twice
  // comes out identical.
  EXPECT_EQ(first->key, second->key);
  EXPECT_EQ(first->disps, second->disps);
  EXPECT_EQ(first->order, second->order);
}

TEST(PhfBuilder, NoKeysGiveAnEmptyLayout) {
  auto layout = build_phf({});
  ASSERT_TRUE(layout);
  EXPECT_TRUE(layout->disps.empty());
  EXPECT_TRUE(layout->order.empty());
}

TEST(PhfBuilder, RefusesARepeatedKey) {
  const std::vector<std::string_view> keys = {"/a", "/b", "/a"};
  auto layout = build_phf(keys);
  ASSERT_FALSE(layout);
  // The error names the key that repeats.
  EXPECT_EQ(layout.error(), "repeated key `/a`");
}

TEST(PhfMap, WithoutDisplacementsEveryKeyIsAbsent) {
  // Entries without displacements: the lookup must not reach the entries.
  const std::pair<std::string_view, std::size_t> entries[] = {{"/a", 0}};
  const IndexMap map{0, {}, entries};
  EXPECT_EQ(map.get("/a"), nullptr);
}

TEST(PhfMap, KeysDifferingOnlyAfterANulByteAreDistinct) {
  using namespace std::string_view_literals;
  // The sv literals keep the embedded NUL, which a plain char* literal would stop at.
  const std::vector<std::pair<std::string_view, std::size_t>> items = {{"/a"sv, 0}, {"/a\0b"sv, 1}};
  const auto storage = test::lay_out(items);
  const IndexMap map = storage.map();
  ASSERT_NE(map.get("/a\0b"sv), nullptr);
  EXPECT_EQ(*map.get("/a\0b"sv), 1u);
  EXPECT_EQ(*map.get("/a"sv), 0u);
  // /a\0 is a prefix of /a\0b but matches neither stored key.
  EXPECT_EQ(map.get("/a\0"sv), nullptr);
}

TEST(PhfMap, SlotArithmeticWrapsInThirtyTwoBits) {
  // 3 + 0xffffffff * 2 + 5 is 6 modulo 7 after wrapping, 0 without.
  EXPECT_EQ(phf_index({0, 0xffffffffu, 5}, {2, 3}, 7), 6u);
}

}  // namespace
}  // namespace norva
