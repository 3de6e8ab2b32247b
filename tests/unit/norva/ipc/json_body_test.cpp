#include "norva/ipc/json_body.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norva {
namespace {

// Feeds the text in pieces of `step` bytes.
std::expected<Json, std::string> parse_in_pieces(std::string_view text, std::size_t step) {
  JsonBody body;
  for (std::size_t at = 0; at < text.size(); at += step) {
    if (!body.feed(text.substr(at, step))) break;
  }
  return body.finish();
}

// Whatever the pieces, the value is the one a whole-text parse gives, down
// to the kind of each number.
TEST(JsonBody, GivesTheValueOfAWholeTextParseWhateverThePieces) {
  const char* texts[] = {
      R"({"a":[1,2,3]})",
      R"("text with \"escapes\" \u00e9 \ud83d\ude00 and \\ / \n")",
      R"([0, -0, 1, -1, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
      R"([1.5, -2.25e3, 1E-2, 0.1, 2.2250738585072014e-308, 1e-999, 123456789012345678901234567890])",
      R"({"k":1,"k":2,"other":{"k":[true,false,null]}})",
      " \t\n\r 42 \n",
      "\xEF\xBB\xBF{\"after the mark\":true}",
      "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"",
      "{}",
      "[]",
  };
  std::vector<std::string> all(std::begin(texts), std::end(texts));
  all.push_back(std::string(100, '[') + std::string(100, ']'));  // deeper than a parser's default limit
  for (const std::string& text : all) {
    Json whole = Json::parse(text);
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{7}, text.size()}) {
      auto value = parse_in_pieces(text, step);
      ASSERT_TRUE(value) << text << " in pieces of " << step << ": " << value.error();
      EXPECT_EQ(*value, whole) << text << " in pieces of " << step;
      EXPECT_EQ(value->dump(), whole.dump()) << text;
      // Equal values may still differ in kind (signed, unsigned, double).
      std::vector<Json::value_t> kinds, whole_kinds;
      auto walk = [](auto& self, const Json& j, std::vector<Json::value_t>& out) -> void {
        out.push_back(j.type());
        if (j.is_structured()) {
          for (const auto& child : j) self(self, child, out);
        }
      };
      walk(walk, *value, kinds);
      walk(walk, whole, whole_kinds);
      EXPECT_EQ(kinds, whole_kinds) << text;
    }
  }
}

TEST(JsonBody, AnEmptyBodyIsAnEmptyObject) {
  JsonBody body;
  auto value = body.finish();
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, Json::object());
  // Whitespace, or a mark alone, is not empty: it is no JSON.
  for (const char* text : {" ", "\xEF\xBB\xBF", "\xEF\xBB"}) {
    EXPECT_FALSE(parse_in_pieces(text, 1)) << text;
  }
}

// Texts a whole-text parse refuses are refused too, at the byte where they
// stop being JSON, however they are cut.
TEST(JsonBody, RefusesWhatIsNoJsonAndNamesTheByte) {
  struct Case {
    const char* text;
    std::size_t byte;
  };
  const Case cases[] = {
      {"{", 1},        {"{\"a\":}", 5},         {"1e999", 5},  {"\"\xFF\"", 1},   {"[1] x", 4},
      {"[1,]", 3},     {"{\"a\" 1}", 5},        {"tru", 3},    {"\"\\ud800\"", 7}, {"01", 1},
      {"\"a\nb\"", 2}, {"// comment\n1", 0},    {"\xEF\xBB" "1", 0},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Json::accept(c.text)) << c.text;
    for (std::size_t step : {std::size_t{1}, std::size_t{3}, std::size_t{100}}) {
      auto value = parse_in_pieces(c.text, step);
      ASSERT_FALSE(value) << c.text << " in pieces of " << step;
      EXPECT_TRUE(value.error().starts_with("JSON parse error at byte " + std::to_string(c.byte) + ": "))
          << c.text << " in pieces of " << step << ": " << value.error();
    }
  }
}

// Once refused, later pieces change nothing.
TEST(JsonBody, StopsAtTheFirstFault) {
  JsonBody body;
  EXPECT_TRUE(body.feed("[1,"));
  EXPECT_FALSE(body.feed("x"));
  EXPECT_FALSE(body.feed("2]"));
  auto value = body.finish();
  ASSERT_FALSE(value);
  EXPECT_TRUE(value.error().starts_with("JSON parse error at byte 3: ")) << value.error();
}

}  // namespace
}  // namespace norva
