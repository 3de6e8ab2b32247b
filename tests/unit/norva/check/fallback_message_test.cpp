/*
 * Tests for reading a JSON fallback message into a request and for the errors it gives. Each test
 * builds its input from good_envelope or envelope_with_payload, changes or removes one member, and
 * checks the result. Changes use member_at to reach nested members. The last test also calls
 * read_fallback_envelope. There, a payload nested past the limit is only flagged while the rest of
 * the envelope is read, and read_fallback_message turns that flag into an error.
 */
#include "norva/check/fallback_message.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "norva/bridge/template.hpp"

namespace norva::check {
namespace {

using bridge::json_text;

// The error value 4294967295 is the largest unsigned 32-bit number, so a successful read shows the
// top of the range is kept. The options member holds every optional part that later tests remove
// or replace.
Json good_envelope() {
  return boost::json::parse(R"({"cmd":"plugin:webview|print","callback":1,"error":4294967295,"payload":{"a":[1]},
    "options":{"headers":{"Norva-Channel-Id":"5"},"customProtocolIpcBlocked":true},
    "__NORVA_INVOKE_KEY__":"key"})");
}

// The object that holds the member a pointer such as "/options/headers" names, and the member's name.
std::pair<JsonObject*, std::string> member_at(Json& root, std::string_view pointer) {
  JsonObject* object = &root.get_object();
  // The last '/' splits the parent path from the member name. For "/options/headers", at is 8, the
  // loop steps into "options" once and returns that object with "headers". For "/cmd", at is 0,
  // the loop does not run, and the root is returned with "cmd".
  std::size_t at = pointer.rfind('/');
  for (std::size_t from = 1; from <= at;) {
    std::size_t next = pointer.find('/', from);
    if (next > at) break;
    // Each member on the way must already exist in the envelope as an object, since get_object is
    // called on what operator[] returns.
    object = &(*object)[pointer.substr(from, next - from)].get_object();
    from = next + 1;
  }
  return {object, std::string(pointer.substr(at + 1))};
}

// For example, nested(2, "1") gives "[[1]]", and nested(3) gives "[[[]]]".
std::string nested(std::size_t depth, std::string_view inside = "") {
  return std::string(depth, '[') + std::string(inside) + std::string(depth, ']');
}

// The envelope has no options, so the payload is the only thing that varies. The payload text is
// inserted as given, unchecked, so malformed payloads reach the reader.
std::string envelope_with_payload(std::string_view payload) {
  return R"({"cmd":"c","callback":1,"error":2,"__NORVA_INVOKE_KEY__":"key","payload":)" + std::string(payload) + "}";
}

TEST(ReadFallbackMessage, ReadsTheEnvelope) {
  auto request = read_fallback_message(json_text(good_envelope()));
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->command, "plugin:webview|print");
  EXPECT_EQ(request->callback, 1u);
  EXPECT_EQ(request->error, 4294967295u);
  EXPECT_EQ(std::get<Json>(request->body), boost::json::parse(R"({"a":[1]})"));
  EXPECT_EQ(request->headers, (Headers{{"Norva-Channel-Id", "5"}}));
  EXPECT_EQ(request->invoke_key, "key");
  EXPECT_TRUE(request->page_address.scheme().empty());  // the web view gives it, not the envelope
}

TEST(ReadFallbackMessage, OptionsAndHeadersMayBeLeftOut) {
  // Each pointer removes one optional part; removing "/options" drops the headers and the flag
  // along with it.
  for (const char* pointer : {"/options", "/options/headers", "/options/customProtocolIpcBlocked"}) {
    Json envelope = good_envelope();
    auto [object, name] = member_at(envelope, pointer);
    object->erase(name);
    auto request = read_fallback_message(json_text(envelope));
    ASSERT_TRUE(request) << pointer << ": " << request.error();
  }
}

TEST(ReadFallbackMessage, NotJsonGivesTheParsersText) {
  for (std::string text : {std::string(), std::string("{"), std::string("not json"),
                           std::string("{\"cmd\":\"a\"} trailing"),
                           // The syntax is checked to the end, however deep the text nests.
                           envelope_with_payload(nested(100'000)) + "x", envelope_with_payload(nested(100'000, "tru"))}) {
    // Empty text, an open brace, plain words and trailing text after an object are all refused. So
    // are the two 100000-deep texts, whose only fault is at the very end. Each error starts with
    // the parser's byte-position prefix.
    auto request = read_fallback_message(text);
    ASSERT_FALSE(request) << text.substr(0, 40);
    EXPECT_TRUE(request.error().starts_with("JSON parse error at byte ")) << request.error();
  }
}

TEST(ReadFallbackMessage, NamesTheMemberThatDoesNotFit) {
  struct Case {
    const char* pointer;
    std::optional<Json> value;  // none: the member is removed
    const char* message;
  };
  // Members are named by a dotted path in errors, such as "options.headers.Norva-Channel-Id". The
  // callback rows show that negatives, fractions, 4294967296 and numeric strings are all refused,
  // so only JSON integers from 0 to 4294967295 fit.
  const Case cases[] = {
      {"/cmd", std::nullopt, "invalid fallback message: member \"cmd\" is missing"},
      {"/cmd", 5, "invalid fallback message: member \"cmd\" must be a string"},
      {"/callback", std::nullopt, "invalid fallback message: member \"callback\" is missing"},
      {"/callback", -1, "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/callback", 1.5, "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/callback", 4294967296u, "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/callback", "1", "invalid fallback message: member \"callback\" must be an unsigned 32-bit integer"},
      {"/error", std::nullopt, "invalid fallback message: member \"error\" is missing"},
      {"/error", true, "invalid fallback message: member \"error\" must be an unsigned 32-bit integer"},
      {"/payload", std::nullopt, "invalid fallback message: member \"payload\" is missing"},
      {"/options", "x", "invalid fallback message: member \"options\" must be an object"},
      {"/options/headers", JsonArray(), "invalid fallback message: member \"options.headers\" must be an object"},
      {"/options/headers/Norva-Channel-Id", 5,
       "invalid fallback message: member \"options.headers.Norva-Channel-Id\" must be a string"},
      {"/__NORVA_INVOKE_KEY__", std::nullopt, "invalid fallback message: member \"__NORVA_INVOKE_KEY__\" is missing"},
      {"/__NORVA_INVOKE_KEY__", nullptr, "invalid fallback message: member \"__NORVA_INVOKE_KEY__\" must be a string"},
  };
  for (const Case& c : cases) {
    Json envelope = good_envelope();
    auto [object, name] = member_at(envelope, c.pointer);
    if (c.value) {
      (*object)[name] = *c.value;
    } else {
      object->erase(name);
    }
    auto request = read_fallback_message(json_text(envelope));
    ASSERT_FALSE(request) << c.pointer;
    EXPECT_EQ(request.error(), c.message) << c.pointer;
  }
  // Valid JSON that is not an object at the top level fails before any member is checked.
  for (const char* text : {"[]", "null", "\"x\""}) {
    auto request = read_fallback_message(text);
    ASSERT_FALSE(request);
    EXPECT_EQ(request.error(), "invalid fallback message: not a JSON object");
  }
  // Of repeated members the last counts; "-0" is a signed number, no identifier.
  const std::string plain = envelope_with_payload("0");
  // Inserting at index 1 puts the bad member right after '{', before the valid one. The later
  // valid value wins, so these reads succeed.
  for (std::string earlier : {R"("callback":"x",)", R"("error":-0,)"}) {
    auto request = read_fallback_message(std::string(plain).insert(1, earlier));
    EXPECT_TRUE(request) << earlier << ": " << request.error();
  }
  // Inserting before the final '}' makes "error":-0 the last occurrence, so it counts and is
  // refused.
  auto request = read_fallback_message(std::string(plain).insert(plain.size() - 1, R"(,"error":-0)"));
  ASSERT_FALSE(request);
  EXPECT_EQ(request.error(), "invalid fallback message: member \"error\" must be an unsigned 32-bit integer");
}

TEST(ReadFallbackMessage, AnyPayloadIsTheBody) {
  // Null, arrays, strings and numbers are all kept unchanged as the body; the payload type is not
  // checked.
  for (const char* payload : {"null", "[1,2,3]", "\"text\"", "0"}) {
    Json envelope = good_envelope();
    envelope.get_object()["payload"] = boost::json::parse(payload);
    auto request = read_fallback_message(json_text(envelope));
    ASSERT_TRUE(request) << payload;
    EXPECT_EQ(std::get<Json>(request->body), boost::json::parse(payload));
  }
}

// A payload may nest 1000 levels; one level more is refused with the
// limit's message, but only in the second pass: the first reads the
// envelope whole and notes it.
TEST(ReadFallbackMessage, APayloadDeeperThanTheLimitIsNotedThenRefused) {
  const std::string message = "JSON nesting is deeper than the limit of 1000 levels";
  struct Case {
    std::size_t depth;
    bool refused;
  };
  // Depths 999 and 1000 are within the limit. 1001 is one over, and 1000000 checks that far deeper
  // text is still read without failing.
  for (const Case c : {Case{999, false}, Case{1000, false}, Case{1001, true}, Case{1'000'000, true}}) {
    const std::string text = envelope_with_payload(nested(c.depth, "1"));
    // The envelope read succeeds at every depth, and invoke_key is still filled in, so a too-deep
    // payload does not stop the other members from being read.
    auto envelope = read_fallback_envelope(text);
    ASSERT_TRUE(envelope) << c.depth << ": " << envelope.error();
    EXPECT_EQ(envelope->payload_too_deep, c.refused) << c.depth;
    EXPECT_EQ(envelope->request.invoke_key, "key");
    auto request = read_fallback_message(text);
    if (c.refused) {
      ASSERT_FALSE(request) << c.depth;
      EXPECT_EQ(request.error(), message);
    } else {
      EXPECT_TRUE(request) << c.depth << ": " << request.error();
    }
  }
}

}  // namespace
}  // namespace norva::check
