/*
 * Tests AssetTable over seven stored entries: four Brotli streams that decode, plus a truncated
 * stream, a padded stream and bytes that are no stream at all. get decompresses a hit and treats
 * any decoding failure as a miss, iter yields only the decodable entries in stored order, and
 * csp_hashes joins the global list with the key's own. asset_key is checked on its own.
 */
#include "norva/assets/asset_table.hpp"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/unit/norva/assets/test_assets.hpp"

namespace norva {
namespace {

using Bytes = std::span<const std::uint8_t>;

// Two trimmed or padded copies of a good stream, and bytes that are no stream.
const std::vector<std::uint8_t> kTruncated(std::begin(test::kIndexHtml), std::end(test::kIndexHtml) - 1);
// One extra byte after a complete stream must make the entry a miss, not be ignored.
const std::vector<std::uint8_t> kTrailing = [] {
  std::vector<std::uint8_t> v(std::begin(test::kIndexHtml), std::end(test::kIndexHtml));
  v.push_back(0x00);
  return v;
}();
constexpr std::uint8_t kGarbage[] = {0xff, 0xff, 0xff, 0xff};

class AssetTableTest : public ::testing::Test {
 protected:
  const std::vector<std::pair<std::string_view, Bytes>> items_ = {
      {"/index.html", test::kIndexHtml}, {"/app/main.js", test::kMainJs},  {"/empty.txt", test::kEmpty},
      {"/big.txt", test::kBig},          {"/truncated", kTruncated},       {"/trailing", kTrailing},
      {"/garbage", kGarbage},
  };
  const test::PhfStorage<Bytes> assets_ = test::lay_out(items_);

  const std::vector<std::string_view> global_ = {"'sha256-global'"};
  const std::vector<std::string_view> index_hashes_ = {"'sha256-a'", "'sha256-b'"};
  const test::PhfStorage<std::span<const std::string_view>> csp_ =
      test::lay_out<std::span<const std::string_view>>({{"/index.html", index_hashes_}});

  // Built from the laid-out assets, the global hash list and a per-key hash map holding only
  // /index.html.
  const AssetTable table_{assets_.map(), global_, csp_.map()};
};

TEST_F(AssetTableTest, GetDecompressesAHit) {
  auto index = table_.get("/index.html");
  ASSERT_TRUE(index);
  EXPECT_EQ(test::text_of(*index), test::kIndexHtmlText);

  auto empty = table_.get("/empty.txt");
  ASSERT_TRUE(empty) << "an empty asset is a hit";
  EXPECT_TRUE(empty->empty());

  auto big = table_.get("/big.txt");
  ASSERT_TRUE(big);
  // 100,000 copies of ten digits make 1,000,000 bytes, more than one decoding chunk.
  ASSERT_EQ(big->size(), 1'000'000u);
  std::string expected;
  for (int i = 0; i < 100'000; ++i) expected += "0123456789";
  EXPECT_EQ(test::text_of(*big), expected);
}

TEST_F(AssetTableTest, KeysAreExact) {
  // Lookup adds no slash, strips none and does not fold case; the empty key is not treated as /.
  for (std::string_view key : {"index.html", "/index.htm", "/index.html/", "/app", "/APP/main.js", ""}) {
    EXPECT_FALSE(table_.get(key)) << key;
  }
}

TEST_F(AssetTableTest, AStoredValueThatDoesNotDecodeIsAMiss) {
  for (std::string_view key : {"/truncated", "/trailing", "/garbage"}) EXPECT_FALSE(table_.get(key)) << key;
}

// The expected order comes from assets_.entries, the PHF layout order, not from items_.
TEST_F(AssetTableTest, IterYieldsTheDecodableEntriesInStoredOrder) {
  std::vector<std::string_view> expected;
  for (const auto& [key, stored] : assets_.entries) {
    if (key != "/truncated" && key != "/trailing" && key != "/garbage") expected.push_back(key);
  }
  std::vector<std::string_view> keys;
  for (const auto& [key, bytes] : table_.iter()) {
    keys.push_back(key);
    // Each body iter yields must equal what get returns for the same key.
    EXPECT_EQ(bytes, *table_.get(key)) << key;
  }
  EXPECT_EQ(keys, expected);
}

TEST_F(AssetTableTest, CspHashesAreTheGlobalListThenTheKeysOwn) {
  EXPECT_EQ(table_.csp_hashes("/index.html"),
            (std::vector<std::string_view>{"'sha256-global'", "'sha256-a'", "'sha256-b'"}));
  EXPECT_EQ(table_.csp_hashes("/other.html"), std::vector<std::string_view>{"'sha256-global'"});
}

TEST(EmptyAssetTable, HasNothing) {
  const AssetTable table;
  EXPECT_FALSE(table.get("/index.html"));
  EXPECT_TRUE(table.iter().empty());
  EXPECT_TRUE(table.csp_hashes("/index.html").empty());
}

// A slash is added only when missing, so an empty key becomes / and a leading double slash is
// kept.
TEST(AssetKey, PrefixesASlashWhenThereIsNone) {
  EXPECT_EQ(asset_key("index.html"), "/index.html");
  EXPECT_EQ(asset_key("/index.html"), "/index.html");
  EXPECT_EQ(asset_key("//x"), "//x");
  EXPECT_EQ(asset_key(""), "/");
}

}  // namespace
}  // namespace norva
