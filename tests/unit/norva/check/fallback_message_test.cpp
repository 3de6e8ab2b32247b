#include "norva/check/fallback_message.hpp"

#include <gtest/gtest.h>

namespace norva::check {
namespace {

Json good_envelope() {
  return Json::parse(R"({"cmd":"plugin:webview|print","callback":1,"error":4294967295,"payload":{"a":[1]},
    "options":{"headers":{"Norva-Channel-Id":"5"},"customProtocolIpcBlocked":true},
    "__NORVA_INVOKE_KEY__":"key"})");
}

TEST(ReadFallbackMessage, ReadsTheEnvelope) {
  auto request = read_fallback_message(good_envelope().dump());
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->command, "plugin:webview|print");
  EXPECT_EQ(request->callback, 1u);
  EXPECT_EQ(request->error, 4294967295u);
  EXPECT_EQ(std::get<Json>(request->body), Json::parse(R"({"a":[1]})"));
  EXPECT_EQ(request->headers, (Headers{{"Norva-Channel-Id", "5"}}));
  EXPECT_EQ(request->invoke_key, "key");
  EXPECT_TRUE(request->page_address.scheme().empty());  // the web view gives it, not the envelope
}

TEST(ReadFallbackMessage, OptionsAndHeadersMayBeLeftOut) {
  for (const char* pointer : {"/options", "/options/headers", "/options/customProtocolIpcBlocked"}) {
    Json envelope = good_envelope();
    Json::json_pointer p(pointer);
    envelope[p.parent_pointer()].erase(p.back());
    auto request = read_fallback_message(envelope.dump());
    ASSERT_TRUE(request) << pointer << ": " << request.error();
  }
}

TEST(ReadFallbackMessage, NotJsonGivesTheParsersText) {
  for (const char* text : {"", "{", "not json", "{\"cmd\":\"a\"} trailing"}) {
    auto request = read_fallback_message(text);
    ASSERT_FALSE(request) << text;
    EXPECT_TRUE(request.error().starts_with("[json.exception.parse_error.")) << request.error();
  }
}

TEST(ReadFallbackMessage, NamesTheMemberThatDoesNotFit) {
  struct Case {
    const char* pointer;
    Json value;  // discarded: the member is removed
    const char* message;
  };
  const Json gone = Json::value_t::discarded;
  const Case cases[] = {
      {"/cmd", gone, "invalid fallback message: member \"cmd\" is missing"},
      {"/cmd", 5, "invalid fallback message: member \"cmd\" must be a string"},
      {"/callback", gone, "invalid fallback message: member \"callback\" is missing"},
      {"/callback", -1, "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/callback", 1.5, "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/callback", 4294967296u, "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/callback", "1", "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/error", gone, "invalid fallback message: member \"error\" is missing"},
      {"/error", true, "invalid fallback message: member \"error\" must be an unsigned 32-bit integer"},
      {"/payload", gone, "invalid fallback message: member \"payload\" is missing"},
      {"/options", "x", "invalid fallback message: member \"options\" must be an object"},
      {"/options/headers", Json::array(), "invalid fallback message: member \"options.headers\" must be an object"},
      {"/options/headers/Norva-Channel-Id", 5,
       "invalid fallback message: member \"options.headers.Norva-Channel-Id\" must be a string"},
      {"/__NORVA_INVOKE_KEY__", gone, "invalid fallback message: member \"__NORVA_INVOKE_KEY__\" is missing"},
      {"/__NORVA_INVOKE_KEY__", nullptr, "invalid fallback message: member \"__NORVA_INVOKE_KEY__\" must be a string"},
  };
  for (const Case& c : cases) {
    Json envelope = good_envelope();
    Json::json_pointer p(c.pointer);
    if (c.value.is_discarded()) {
      envelope[p.parent_pointer()].erase(p.back());
    } else {
      envelope[p] = c.value;
    }
    auto request = read_fallback_message(envelope.dump());
    ASSERT_FALSE(request) << c.pointer;
    EXPECT_EQ(request.error(), c.message) << c.pointer;
  }
  for (const char* text : {"[]", "null", "\"x\""}) {
    auto request = read_fallback_message(text);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), "invalid fallback message: not a JSON object");
  }
}

TEST(ReadFallbackMessage, AnyPayloadIsTheBody) {
  for (const char* payload : {"null", "[1,2,3]", "\"text\"", "0"}) {
    Json envelope = good_envelope();
    envelope["payload"] = Json::parse(payload);
    auto request = read_fallback_message(envelope.dump());
    ASSERT_TRUE(request) << payload;
    EXPECT_EQ(std::get<Json>(request->body), Json::parse(payload));
  }
}

}  // namespace
}  // namespace norva::check
