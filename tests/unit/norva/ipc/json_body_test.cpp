#include "norva/ipc/json_body.hpp"

#include <gtest/gtest.h>
#include <malloc.h>

#include <string>
#include <vector>

#include "norva/bridge/template.hpp"
#include "norva/ipc/json_scan.hpp"

namespace norva {
namespace {

// Feeds the text in pieces of `step` bytes.
std::expected<Json, std::string> parse_in_pieces(std::string_view text, std::size_t step, JsonReadOptions options = {}) {
  JsonBody body(options);
  for (std::size_t at = 0; at < text.size(); at += step) {
    if (!body.feed(text.substr(at, step))) break;
  }
  return body.finish();
}

// The kind of every value, depth first: n null, b bool, i signed, u
// unsigned, d double, s string, a array, o object.
std::string kinds(const Json& j) {
  switch (j.kind()) {
    case boost::json::kind::null: return "n";
    case boost::json::kind::bool_: return "b";
    case boost::json::kind::int64: return "i";
    case boost::json::kind::uint64: return "u";
    case boost::json::kind::double_: return "d";
    case boost::json::kind::string: return "s";
    case boost::json::kind::array: {
      std::string out = "a";
      for (const Json& child : j.get_array()) out += kinds(child);
      return out;
    }
    case boost::json::kind::object: {
      std::string out = "o";
      for (const auto* member : sorted_members(j.get_object())) out += kinds(member->value());
      return out;
    }
  }
  return "?";
}

std::string nested(std::size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// Whatever the pieces, the value is the same, down to the kind of each
// number: integers without a sign unsigned, with one signed, the rest double.
TEST(JsonBody, GivesTheSameValueWhateverThePieces) {
  struct Case {
    std::string text, written, kinds;
  };
  std::string long_array = "[", long_kinds = "a";
  for (int i = 0; i < 1500; ++i) {
    long_array += "[1],{\"a\":-2},";
    long_kinds += "auoi";
  }
  long_array += "0]";
  long_kinds += "u";
  const Case cases[] = {
      {R"({"a":[1,2,3]})", R"({"a":[1,2,3]})", "oauuu"},
      {long_array, long_array, long_kinds},  // long enough to be gathered apart before it is built
      {R"("text with \"escapes\" \u00e9 \ud83d\ude00 and \\ / \n")",
       "\"text with \\\"escapes\\\" \xC3\xA9 \xF0\x9F\x98\x80 and \\\\ / \\n\"", "s"},
      {R"([0, -0, 1, -1, 18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
       "[0,0,1,-1,18446744073709551615,1.8446744073709552e+19,-9223372036854775808,-9.223372036854776e+18]",
       "auiuiudid"},
      {R"([1.5, -2.25e3, 1E-2, 0.1, 2.2250738585072014e-308, 1e-999, 123456789012345678901234567890])",
       "[1.5,-2250.0,0.01,0.1,2.2250738585072014e-308,0.0,1.2345678901234568e+29]", "addddddd"},
      {R"({"k":1,"k":2,"other":{"k":[true,false,null]}})", R"({"k":2,"other":{"k":[true,false,null]}})", "ouoabbn"},
      {" \t\n\r 42 \n", "42", "u"},
      {"\xEF\xBB\xBF{\"after the mark\":true}", R"({"after the mark":true})", "ob"},
      {"\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "\"caf\xC3\xA9 \xF0\x9F\x98\x80\"", "s"},
      {"{}", "{}", "o"},
      {"[]", "[]", "a"},
      {nested(100), nested(100), std::string(100, 'a')},  // deeper than a parser's default limit
      {"\"" + std::string(200'000, 'x') + "\"", "\"" + std::string(200'000, 'x') + "\"", "s"},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{2}, std::size_t{7}, c.text.size()}) {
      auto value = parse_in_pieces(c.text, step);
      ASSERT_TRUE(value) << c.text.substr(0, 80) << " in pieces of " << step << ": " << value.error();
      EXPECT_EQ(bridge::json_text(*value), c.written) << c.text.substr(0, 80) << " in pieces of " << step;
      EXPECT_EQ(kinds(*value), c.kinds) << c.text.substr(0, 80);
    }
    // The syntax check without a value accepts the same texts.
    EXPECT_TRUE(check_json_text(c.text)) << c.text.substr(0, 80);
  }
}

TEST(JsonBody, AnEmptyBodyIsAnEmptyObject) {
  JsonBody body;
  auto value = body.finish();
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, Json(JsonObject()));
  // Whitespace, or a mark alone, is not empty: it is no JSON.
  for (const char* text : {" ", "\xEF\xBB\xBF", "\xEF\xBB"}) {
    EXPECT_FALSE(parse_in_pieces(text, 1)) << text;
  }
  EXPECT_FALSE(parse_json_body("", {.empty_is_object = false}));
}

// Texts that are no JSON are refused at the byte where they stop being
// JSON, however they are cut, and by the syntax check without a value.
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
    auto checked = check_json_text(c.text);
    ASSERT_FALSE(checked) << c.text;
    EXPECT_TRUE(checked.error().starts_with("JSON parse error at byte " + std::to_string(c.byte) + ": "))
        << c.text << ": " << checked.error();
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

// 1000 levels pass; deeper is refused with the limit's message, never a
// crash, however deep and however cut.
TEST(JsonBody, RefusesNestingDeeperThanTheLimit) {
  const std::string message = "JSON nesting is deeper than the limit of 1000 levels";
  struct Case {
    std::string text;
    bool refused;
  };
  const Case cases[] = {
      {nested(999, "1"), false},
      {nested(1000), false},
      {"{\"a\":" + nested(999) + "}", false},
      {nested(1001), true},
      {"{\"a\":" + nested(1000) + "}", true},
      {nested(2'000'000), true},
      {std::string(2'000'000, '['), true},
  };
  for (const Case& c : cases) {
    for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{64} << 10, c.text.size()}) {
      if (step == 1 && c.text.size() > 100'000) continue;  // the same road, a thousand times slower
      auto value = parse_in_pieces(c.text, step);
      if (c.refused) {
        ASSERT_FALSE(value) << c.text.size() << " in pieces of " << step;
        EXPECT_EQ(value.error(), message);
      } else {
        EXPECT_TRUE(value) << c.text.substr(0, 20) << " in pieces of " << step << ": " << value.error();
      }
    }
  }
}

// Everything the value and the parse hold is charged while held: given
// back when the value goes, and at once when the parse fails or the budget
// refuses a charge mid-way.
TEST(JsonBody, ChargesTheBudgetWhileHeldAndGivesBack) {
  const std::string refusal = "IPC request needs more memory than the budget of 1048576 bytes that requests in flight share";
  MemoryBudget budget(1 << 20);
  std::string numbers = "[1";
  for (int i = 0; i < 10'000; ++i) numbers += ",1";
  numbers += "]";
  {
    auto value = parse_in_pieces(numbers, 4096, {.budget = &budget});
    ASSERT_TRUE(value) << value.error();
    EXPECT_GE(budget.held(), 10'001 * sizeof(Json));  // the array's elements at least
    Json copy = *value;                               // a copy is charged too
    EXPECT_GE(budget.held(), 2 * 10'001 * sizeof(Json));
  }
  EXPECT_EQ(budget.held(), 0u);

  // Past the budget: refused at that moment, and all of it given back.
  std::string many = "[";
  for (int i = 0; i < 200'000; ++i) many += "{},";
  many += "{}]";
  for (std::size_t step : {std::size_t{64} << 10, many.size()}) {
    JsonBody body({.budget = &budget});
    bool refused_mid_way = false;
    for (std::size_t at = 0; at < many.size(); at += step) {
      if (!body.feed(std::string_view(many).substr(at, step))) {
        refused_mid_way = at + step < many.size() || step == many.size();
        break;
      }
    }
    EXPECT_TRUE(refused_mid_way) << step;
    EXPECT_EQ(budget.held(), 0u) << "given back when refused";
    auto value = body.finish();
    ASSERT_FALSE(value);
    EXPECT_EQ(value.error(), refusal);
  }
  // A long string is charged once, at its final size, whatever the pieces.
  const std::string text = "\"" + std::string(600'000, 'x') + "\"";
  for (std::size_t step : {std::size_t{4096}, std::size_t{64} << 10, text.size()}) {
    auto value = parse_in_pieces(text, step, {.budget = &budget});
    ASSERT_TRUE(value) << step << ": " << value.error();
    EXPECT_LT(budget.held(), 600'000 + 1024u) << step;
  }
  // A failure gives back at once; requests in flight add up.
  auto first = parse_in_pieces(numbers, 4096, {.budget = &budget});
  std::size_t one = budget.held();
  auto second = parse_in_pieces(numbers, 4096, {.budget = &budget});
  EXPECT_EQ(budget.held(), 2 * one);
  EXPECT_FALSE(parse_in_pieces(numbers + "x", 4096, {.budget = &budget}));
  EXPECT_EQ(budget.held(), 2 * one);
}

// The charge is what the heap holds for the value, its blocks' headers and
// rounding included, however small its parts: nested arrays of one element
// each hold half again what they ask for.
TEST(JsonBody, ChargesWhatTheHeapHoldsForTheValue) {
  auto repeated = [](std::string_view unit, std::size_t times, std::string_view last) {
    std::string text = "[";
    for (std::size_t i = 0; i < times; ++i) text += unit;
    return text + std::string(last) + "]";
  };
  std::string keys = "{";
  for (int i = 0; i < 100'000; ++i) keys += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  keys += "\"last\":0}";
  const std::vector<std::pair<std::string, std::string>> shapes = {
      {"nested arrays", repeated(nested(998) + ",", 200, "[]")},
      {"empty objects", repeated("{},", 200'000, "{}")},
      {"small numbers", repeated("0,", 300'000, "0")},
      {"short strings", repeated("\"ab\",", 200'000, "\"\"")},
      {"many keys", keys},
  };
  for (const auto& [name, text] : shapes) {
    MemoryBudget budget(std::size_t{1} << 30);
    std::size_t before = mallinfo2().uordblks;
    auto value = parse_in_pieces(text, 64 << 10, {.budget = &budget});
    ASSERT_TRUE(value) << name << ": " << value.error();
    std::size_t grown = mallinfo2().uordblks - before;
    EXPECT_GE(budget.held(), grown - grown / 20) << name << ": charged " << budget.held() << ", the heap grew " << grown;
  }
}

}  // namespace
}  // namespace norva
