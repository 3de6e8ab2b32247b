/*
 * Tests how a command Answer becomes an HTTP answer for the ipc scheme or a script for the message
 * path. scheme_answer always returns 200 and marks the outcome in norva-response, choosing JSON or
 * raw bytes; the text and OPTIONS answers share its CORS headers. callback_script calls the
 * callback id on success and the error id on failure, and callback_value switches large arrays and
 * objects to a JSON.parse literal.
 */
#include "norva/bridge/answer.hpp"

#include <gtest/gtest.h>

#include "norva/bridge/template.hpp"

namespace norva::bridge {
namespace {

using json = norva::Json;

// Gives <absent> for a missing header so it reads clearly in a failed comparison. The lowercase
// names rely on find_header matching regardless of case.
std::string header(const HttpAnswer& answer, std::string_view name) {
  const std::string* value = find_header(answer.headers, name);
  return value ? *value : "<absent>";
}

void expect_cors(const HttpAnswer& answer) {
  EXPECT_EQ(header(answer, "access-control-allow-origin"), "*");
  EXPECT_EQ(header(answer, "access-control-expose-headers"), "Norva-Response");
}

TEST(SchemeAnswer, WritesStatusHeadersAndBody) {
  struct Case {
    Answer answer;
    std::string response, content_type, body;
  };
  // Bytes are written as they are, NUL and 0xFF included, as an octet stream; a message rejection
  // is a JSON string.
  const Case cases[] = {
      {Answer::resolve(json{{"a", 1}}), "ok", "application/json", R"({"a":1})"},
      {Answer::resolve_bytes({0, 'x', 0xFF}), "ok", "application/octet-stream", std::string("\0x\xff", 3)},
      {Answer::reject_message("Command plugin:webview|print not allowed by ACL"), "error", "application/json",
       R"("Command plugin:webview|print not allowed by ACL")"},
      {Answer::reject(json{{"code", 2}}), "error", "application/json", R"({"code":2})"},
  };
  for (const Case& c : cases) {
    HttpAnswer answer = scheme_answer(c.answer);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(header(answer, "norva-response"), c.response);
    EXPECT_EQ(header(answer, "content-type"), c.content_type);
    EXPECT_EQ(answer.body, c.body);
    expect_cors(answer);
  }
}

TEST(SchemeAnswer, TextAndOptionsAnswersCarryTheCorsHeaders) {
  HttpAnswer text = scheme_text_answer(405, "only POST and OPTIONS are allowed");
  EXPECT_EQ(text.status, 405);
  EXPECT_EQ(header(text, "content-type"), "text/plain");
  EXPECT_EQ(text.body, "only POST and OPTIONS are allowed");
  expect_cors(text);

  HttpAnswer options = scheme_options_answer();
  EXPECT_EQ(options.status, 200);
  EXPECT_EQ(options.body, "");
  EXPECT_EQ(header(options, "access-control-allow-headers"), "*");
  EXPECT_EQ(header(options, "content-type"), "<absent>");
  expect_cors(options);
}

// The second argument is the callback id, the third the error id. 4294967295, the largest 32-bit
// value, is printed in full; bytes become a JSON number array, empty bytes [].
TEST(CallbackScript, PicksTheIdentifierByOutcome) {
  EXPECT_EQ(callback_script(Answer::resolve(json{{"a", "b"}}), 7, 9),
            R"(window.__NORVA_INTERNALS__.runCallback(7, {"a":"b"}))");
  EXPECT_EQ(callback_script(Answer::reject_message("Command version not found"), 7, 4294967295u),
            R"(window.__NORVA_INTERNALS__.runCallback(4294967295, "Command version not found"))");
  EXPECT_EQ(callback_script(Answer::resolve_bytes({1, 20, 255}), 3, 9),
            "window.__NORVA_INTERNALS__.runCallback(3, [1,20,255])");
  EXPECT_EQ(callback_script(Answer::resolve_bytes({}), 3, 9), "window.__NORVA_INTERNALS__.runCallback(3, [])");
}

// A JSON text of exactly `size` bytes that starts with `first`.
std::string json_of_size(std::size_t size, char first) {
  if (first == '[') return "[\"" + std::string(size - 4, 'x') + "\"]";
  if (first == '{') return "{\"k\":\"" + std::string(size - 8, '\'') + "\"}";
  return "\"" + std::string(size - 2, 'x') + "\"";
}

TEST(CallbackValue, LongArraysAndObjectsGoThroughJsonParse) {
  struct Case {
    std::size_t size;
    char first;
    bool literal;
  };
  // At 10,240 bytes arrays and objects stay literal; at 10,241 they switch to the JSON.parse form.
  // Strings never switch, even at 20,000.
  const Case cases[] = {
      {10'240, '[', false}, {10'241, '[', true}, {10'240, '{', false},
      {10'241, '{', true},  {10'241, '"', false}, {20'000, '"', false},
  };
  for (const Case& c : cases) {
    std::string text = json_of_size(c.size, c.first);
    ASSERT_EQ(text.size(), c.size);
    std::string value = callback_value(text);
    EXPECT_EQ(value, c.literal ? json_parse_literal(text) : text) << c.size << ' ' << c.first;
  }
}

// A rejection's value follows the same size rule, and it goes to the error id 2.
TEST(CallbackValue, TheLongErrorValueFollowsTheSameRule) {
  std::string text = json_of_size(10'241, '{');
  Answer answer = Answer::reject(boost::json::parse(text));
  EXPECT_EQ(callback_script(answer, 1, 2), "window.__NORVA_INTERNALS__.runCallback(2, " + json_parse_literal(text) + ")");
}

}  // namespace
}  // namespace norva::bridge
