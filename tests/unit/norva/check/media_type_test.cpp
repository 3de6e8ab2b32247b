/*
 * Tests of parse_media_type: which texts it accepts, the lowercased essence and canonical text it
 * gives, and which texts it refuses.
 */
#include "norva/check/media_type.hpp"

#include <gtest/gtest.h>

namespace norva::check {
namespace {

struct Good {
  const char* text;
  const char* essence;
  const char* canonical;  // MediaType::text()
};

TEST(MediaType, ReadsWhatTheGrammarAllows) {
  // Type, subtype and parameter names are lowercased, but values keep their case, as in "UTF-8".
  // Outer whitespace and empty parameter segments are dropped, and parameters are rejoined with ";
  // ". Repeated parameters are both kept, in order. Quoted values come back quoted with their
  // escapes.
  const Good cases[] = {
      {"text/html", "text/html", "text/html"},
      {"Application/JSON", "application/json", "application/json"},
      {"application/json; charset=utf-8", "application/json", "application/json; charset=utf-8"},
      {"TEXT/Plain;Charset=UTF-8", "text/plain", "text/plain; charset=UTF-8"},
      {"*/*", "*/*", "*/*"},
      {" application/octet-stream ", "application/octet-stream", "application/octet-stream"},
      {"text/plain;", "text/plain", "text/plain"},
      {"text/plain ;; a=b ;", "text/plain", "text/plain; a=b"},
      {"text/plain; a=\"x y\"", "text/plain", "text/plain; a=\"x y\""},
      {"text/plain; a=\"q\\\"uo\\\\te\"", "text/plain", "text/plain; a=\"q\\\"uo\\\\te\""},
      {"text/plain; a=\"\"", "text/plain", "text/plain; a=\"\""},
      {"text/plain; a=1; a=2", "text/plain", "text/plain; a=1; a=2"},
  };
  for (const Good& c : cases) {
    auto type = parse_media_type(c.text);
    ASSERT_TRUE(type) << c.text << ": " << type.error();
    EXPECT_EQ(type->essence(), c.essence) << c.text;
    EXPECT_EQ(type->text(), c.canonical) << c.text;
  }
}

TEST(MediaType, KeepsParameterValuesUnquoted) {
  // The stored value has its quotes and backslash escape removed, and the name is lowercased.
  auto type = parse_media_type("multipart/form-data; Boundary=\"a\\\"b\"");
  ASSERT_TRUE(type);
  ASSERT_EQ(type->parameters.size(), 1u);
  EXPECT_EQ(type->parameters[0].first, "boundary");
  EXPECT_EQ(type->parameters[0].second, "a\"b");
}

TEST(MediaType, RefusesWhatTheGrammarDoesNot) {
  // Refused inputs cover a missing type or subtype, extra slashes, spaces inside a token or around
  // '=', a parameter with no name or value, an unterminated quote, a control byte in quotes,
  // parentheses and comma lists.
  const char* cases[] = {
      "",          "text",         "text/",       "/html",          "text/html/x",
      "te xt/html", "text /html",  "text/ html",  "text/html x",    "text/html; =x",
      "text/html; a", "text/html; a=", "text/html; a = b", "text/html; a=\"x", "text/html; a=x y",
      "text/html; a=\"\x01\"", "text(x)/html", "text/html, text/plain",
  };
  for (const char* text : cases) EXPECT_FALSE(parse_media_type(text)) << "'" << text << "'";
}

}  // namespace
}  // namespace norva::check
