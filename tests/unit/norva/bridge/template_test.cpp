/*
 * Tests script_literal, which wraps a value's JSON text in a JSON.parse call on a single-quoted
 * script string, and render_template, which applies named substitutions one after another.
 * read_back accepts only the escapes a literal may hold, so each round trip proves every needed
 * escape is present and nothing extra was added.
 */
#include "norva/bridge/template.hpp"

#include <optional>

#include <gtest/gtest.h>

namespace norva::bridge {
namespace {

using json = norva::Json;

// Reads a literal back as the engine would: strips JSON.parse('...'), decodes
// the escapes a single-quoted script string may hold here, refuses a bare
// apostrophe or line terminator, and parses the JSON text.
std::optional<json> read_back(std::string_view literal) {
  constexpr std::string_view open = "JSON.parse('", close = "')";
  if (!literal.starts_with(open) || !literal.ends_with(close)) return std::nullopt;
  std::string_view body = literal.substr(open.size(), literal.size() - open.size() - close.size());
  std::string text;
  for (std::size_t i = 0; i < body.size(); ++i) {
    char c = body[i];
    if (c == '\'' || c == '\n' || c == '\r' || body.substr(i).starts_with("\u2028") ||
        body.substr(i).starts_with("\u2029")) {
      return std::nullopt;
    }
    if (c != '\\') {
      text += c;
      continue;
    }
    // A backslash at the very end escapes nothing, so the literal is refused.
    if (++i == body.size()) return std::nullopt;
    if (body[i] == '\\' || body[i] == '\'') {
      text += body[i];
    } else if (body.substr(i, 5) == "u2028") {
      text += "\u2028";
      // Skips the four characters after the u, so the loop's own increment lands just past the
      // five-character escape.
      i += 4;
    } else if (body.substr(i, 5) == "u2029") {
      text += "\u2029";
      i += 4;
    } else {
      return std::nullopt;
    }
  }
  boost::system::error_code ec;
  json value = boost::json::parse(text, ec);
  if (ec) return std::nullopt;
  return value;
}

TEST(ScriptLiteral, WrapsTheJsonTextInJsonParse) {
  EXPECT_EQ(script_literal("macos"), "JSON.parse('\"macos\"')");
  EXPECT_EQ(script_literal(json{{"pattern", "brownfield"}}), "JSON.parse('{\"pattern\":\"brownfield\"}')");
  // Traced: JSON gives the text "it's a\\b", with its backslash doubled. The literal then escapes
  // the apostrophe and doubles both backslashes, which gives four.
  EXPECT_EQ(script_literal("it's a\\b"), R"(JSON.parse('"it\'s a\\\\b"'))");
}

TEST(ScriptLiteral, RoundTripsAwkwardStrings) {
  const std::string cases[] = {
      "it's",
      "back\\slash",
      "'\\'\\\\''",
      "line\nbreak\ttab\x01",
      "quote \" inside",
      "caf\u00e9 \u65e5\u672c \U0001F600",
      "sep\u2028arators\u2029",
      "</script><!--",
  };
  for (const std::string& value : cases) {
    std::string literal = script_literal(value);
    EXPECT_EQ(read_back(literal), json(value)) << literal;
    // json_parse_literal_size must predict the literal's length from the JSON text alone, escapes
    // included.
    EXPECT_EQ(json_parse_literal_size(json_text(value)), literal.size()) << literal;
  }
}

TEST(ScriptLiteral, KeepsNonAsciiAsUtf8AndEscapesOnlySeparators) {
  EXPECT_EQ(script_literal("\u00e9\u2028"), "JSON.parse('\"\u00e9\\u2028\"')");
}

TEST(ScriptLiteral, InvalidUtf8BecomesReplacementCharacters) {
  std::string literal = script_literal(std::string("a\xff" "b"));
  // The byte 0xFF is not valid UTF-8 and comes back as U+FFFD.
  EXPECT_EQ(read_back(literal), json("a\ufffd" "b"));
}

TEST(RenderTemplate, ReplacesEveryOccurrenceAndLeavesAbsentPlaceholders) {
  std::string out = render_template("__RAW_x__ + __RAW_x__; const os = __TEMPLATE_os__",
                                    {Substitution::raw("__RAW_x__", "f()"),
                                     Substitution::literal("__TEMPLATE_os__", "macos"),
                                     Substitution::literal("__TEMPLATE_absent__", "unused")});
  EXPECT_EQ(out, "f() + f(); const os = JSON.parse('\"macos\"')");
}

TEST(RenderTemplate, RawTextIsInsertedAsItIs) {
  // The replacement text keeps $& and $1 as written, so insertion is plain text and not a pattern
  // replacement.
  EXPECT_EQ(render_template("a(__RAW_f__)", {Substitution::raw("__RAW_f__", "'\\' $& $1")}), "a('\\' $& $1)");
}

TEST(RenderTemplate, PairsApplyInOrderEachToThePreviousResult) {
  // Text inserted by an earlier pair is searched by the later ones, but a pair
  // never searches its own insertion again.
  std::string out = render_template("__RAW_a__", {Substitution::raw("__RAW_a__", "__RAW_a__ __RAW_b__"),
                                                  Substitution::raw("__RAW_b__", "b")});
  // Traced: the first pair turns the input into "__RAW_a__ __RAW_b__" without searching it again.
  // The second pair then replaces only __RAW_b__.
  EXPECT_EQ(out, "__RAW_a__ b");
}

}  // namespace
}  // namespace norva::bridge
