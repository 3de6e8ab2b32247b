/*
 * Tests read_scheme_request, which turns an IPC request's URI, headers and body into a command
 * name, invoke key, page address, callback and error ids, and a body that is either parsed JSON or
 * raw bytes. Every case starts from good_headers and uses changed to swap or drop single headers,
 * so each case isolates one part. The failure table fixes the order of the checks: content type
 * form, key, origin, callback, error id, whether the media type is supported, then the body.
 * is_header_text, the rule each header value must pass, is tested last.
 */
#include "norva/check/scheme_request.hpp"

#include <optional>

#include <gtest/gtest.h>

namespace norva::check {
namespace {

// The command is percent-encoded in the path, and ReadsEveryPart expects it decoded.
constexpr std::string_view kUri = "ipc://localhost/plugin%3Awebview%7Cprint";

// A header set that passes every check. ReadsEveryPart compares request->headers with it, so the
// reader must keep the headers as given, in the same order.
Headers good_headers() {
  return {{"Content-Type", "application/json"},
          {"Norva-Invoke-Key", "key"},
          {"Origin", "https://app.quillmarsh.team"},
          {"Norva-Callback", "1"},
          {"Norva-Error", "2"}};
}

// The good headers with some replaced (or removed: nullopt) by name.
using Changes = std::vector<std::pair<std::string, std::optional<std::string>>>;
// Each change drops every header with exactly that name and then appends the new value, so a
// replaced header moves to the end. nullopt only drops it. Matching is case-sensitive, so a change
// to "content-type" would add a second header rather than replace one.
Headers changed(const Changes& changes) {
  Headers headers = good_headers();
  for (const auto& [name, value] : changes) {
    std::erase_if(headers, [&](const auto& h) { return h.first == name; });
    if (value) headers.emplace_back(name, *value);
  }
  return headers;
}

TEST(ReadSchemeRequest, ReadsEveryPart) {
  auto request = read_scheme_request(kUri, good_headers(), R"({"a":1})");
  ASSERT_TRUE(request) << request.error();
  EXPECT_EQ(request->command, "plugin:webview|print");
  EXPECT_EQ(request->invoke_key, "key");
  // The Origin text is parsed as a URL, so href gains the trailing slash. The two id headers come
  // back as numbers.
  EXPECT_EQ(request->page_address.href(), "https://app.quillmarsh.team/");
  EXPECT_EQ(request->callback, 1u);
  EXPECT_EQ(request->error, 2u);
  EXPECT_EQ(std::get<Json>(request->body), Json({{"a", 1}}));
  EXPECT_EQ(request->headers, good_headers());
}

// what labels the case in failure output. body only matters for cases that get past every header
// check.
struct Failure {
  const char* what;
  Changes changes;
  std::string body;
  std::string message;
};

TEST(ReadSchemeRequest, FailsWithTheFirstFailingPartsMessage) {
  // Rows with two changes show which check runs first, because the expected message is the earlier
  // part's. Example: a missing callback together with a null origin reports the origin. An unknown
  // form such as "json" fails before the key is read, while a well-formed but unsupported type
  // like text/html only fails after the error id. That message shows the media type lowercased
  // with its parameters.
  const Failure cases[] = {
      {"unknown content type", {{"Content-Type", "json"}}, "", "unknown content type"},
      {"content type before the key", {{"Content-Type", "json"}, {"Norva-Invoke-Key", std::nullopt}}, "",
       "unknown content type"},
      {"no key", {{"Norva-Invoke-Key", std::nullopt}}, "", "missing Norva-Invoke-Key header"},
      {"key before origin", {{"Norva-Invoke-Key", std::nullopt}, {"Origin", std::nullopt}}, "",
       "missing Norva-Invoke-Key header"},
      {"key with a control byte", {{"Norva-Invoke-Key", "a\x01"}}, "", "Norva invoke key header value must be a string"},
      {"key with a non-ASCII byte", {{"Norva-Invoke-Key", "a\xC3\xA9"}}, "",
       "Norva invoke key header value must be a string"},
      {"no origin", {{"Origin", std::nullopt}}, "", "missing Origin header"},
      {"origin with DEL", {{"Origin", "https://a\x7F"}}, "", "Origin header value must be a string"},
      {"origin null", {{"Origin", "null"}}, "", "Origin header is not a valid URL"},
      {"origin empty", {{"Origin", ""}}, "", "Origin header is not a valid URL"},
      {"origin relative", {{"Origin", "/app"}}, "", "Origin header is not a valid URL"},
      {"no callback", {{"Norva-Callback", std::nullopt}}, "", "missing Norva-Callback header"},
      {"callback origin order", {{"Norva-Callback", std::nullopt}, {"Origin", "null"}}, "",
       "Origin header is not a valid URL"},
      {"callback not text", {{"Norva-Callback", "1\n"}}, "", "Norva callback header value must be a string"},
      {"no error id", {{"Norva-Error", std::nullopt}}, "", "missing Norva-Error header"},
      {"error id not text", {{"Norva-Error", "\x80"}}, "", "Norva error header value must be a string"},
      {"error id before body", {{"Norva-Error", "x"}}, "{", "Norva error header value must be a numeric string"},
      {"text/html", {{"Content-Type", "text/html"}}, "", "content type text/html is not implemented"},
      {"unsupported type after the error id", {{"Content-Type", "text/html"}, {"Norva-Error", std::nullopt}}, "",
       "missing Norva-Error header"},
      {"*/*", {{"Content-Type", "*/*"}}, "", "content type */* is not implemented"},
      {"parameters shown", {{"Content-Type", "Text/Plain; Charset=utf-8"}}, "",
       "content type text/plain; charset=utf-8 is not implemented"},
  };
  for (const Failure& c : cases) {
    auto request = read_scheme_request(kUri, changed(c.changes), c.body);
    ASSERT_FALSE(request) << c.what;
    EXPECT_EQ(request.error(), c.message) << c.what;
  }
}

TEST(ReadSchemeRequest, HeaderNumbers) {
  struct Number {
    const char* text;
    std::optional<std::uint32_t> value;
  };
  // Both id headers share one rule: decimal digits with at most one leading plus, leading zeros
  // allowed, and a value up to 4294967295, the uint32 maximum. A minus, a second plus, spaces, a
  // dot, hex, an empty text and anything past 4294967295 are rejected.
  const Number cases[] = {{"0", 0},     {"+5", 5},          {"4294967295", 4294967295u}, {"007", 7},
                          {"", {}},     {"+", {}},          {"-1", {}},                  {"-", {}},
                          {"1.5", {}},  {"4294967296", {}}, {"++1", {}},                 {" 1", {}},
                          {"1 ", {}},   {"0x1", {}},        {"99999999999999999999", {}}};
  const std::pair<const char*, const char*> headers[] = {
      {"Norva-Callback", "Norva callback header value must be a numeric string"},
      {"Norva-Error", "Norva error header value must be a numeric string"}};
  // Each header is tested on its own while the other keeps its good value.
  for (const auto& [header, message] : headers) {
    for (const Number& c : cases) {
      auto request = read_scheme_request(kUri, changed({{header, c.text}}), "");
      if (c.value) {
        ASSERT_TRUE(request) << header << " '" << c.text << "': " << request.error();
        EXPECT_EQ(std::string_view(header) == "Norva-Callback" ? request->callback : request->error, *c.value);
      } else {
        ASSERT_FALSE(request) << header << " '" << c.text << "'";
        EXPECT_EQ(request.error(), message) << header << " '" << c.text << "'";
      }
    }
  }
}

TEST(ReadSchemeRequest, BodyByMediaType) {
  struct Case {
    const char* what;
    std::optional<std::string> content_type;
    std::string body;
    Body expected;
  };
  // Only a JSON media type parses the body, matched in any case and with parameters allowed, and
  // an empty JSON body becomes an empty object. A missing Content-Type, or one that fails
  // is_header_text, leaves the body as raw bytes instead of failing, and so does octet-stream.
  const Case cases[] = {
      {"empty JSON body", "application/json", "", Json(JsonObject())},
      {"JSON", "application/json", "[1,\"a\"]", Json(JsonArray{1, "a"})},
      {"JSON with a charset", "application/json; charset=utf-8", "true", Json(true)},
      {"JSON in capitals", "APPLICATION/JSON", "null", Json(nullptr)},
      {"no content type: raw", std::nullopt, "{}", Bytes{'{', '}'}},
      {"content type not text: raw", "application/json\x80", "{}", Bytes{'{', '}'}},
      {"octet stream", "application/octet-stream", std::string("\0\xFF", 2), Bytes{0x00, 0xFF}},
      {"empty octet stream", "application/octet-stream", "", Bytes{}},
  };
  for (const Case& c : cases) {
    // A nullopt content type removes the header entirely.
    auto request = read_scheme_request(kUri, changed({{"Content-Type", c.content_type}}), c.body);
    ASSERT_TRUE(request) << c.what << ": " << request.error();
    EXPECT_EQ(request->body, c.expected) << c.what;
  }
}

TEST(ReadSchemeRequest, JsonErrorIsTheParsersOwnText) {
  // The bodies are truncated objects, a missing value, a number out of range, a string holding a
  // byte that is never valid UTF-8, and trailing text. Only the prefix is checked, since the rest
  // is the parser's own wording.
  const char* bodies[] = {"{", "{\"a\":}", "1e999", "\"\xFF\"", "[1] x"};
  for (const char* body : bodies) {
    auto request = read_scheme_request(kUri, good_headers(), body);
    ASSERT_FALSE(request) << body;
    EXPECT_TRUE(request.error().starts_with("JSON parse error at byte ")) << request.error();
  }
}

TEST(ReadSchemeRequest, CommandAddressIsTheDecodedPath) {
  // The command is the URI path without its leading slash, with query and fragment cut off and
  // percent escapes decoded. A bare path with no scheme is accepted too, and "+" stays a plus
  // rather than becoming a space.
  const std::pair<const char*, const char*> cases[] = {
      {"ipc://localhost/plugin%3Awebview%7Cprint", "plugin:webview|print"},
      {"/plugin%3Apath%7Cresolve", "plugin:path|resolve"},
      {"ipc://localhost/version", "version"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
      {"ipc://localhost/a?b#c", "a"},
      {"ipc://localhost/%2Fx%20y", "/x y"},
      {"ipc://localhost/a+b", "a+b"},
      {"ipc://localhost/caf%C3%A9", "caf\xC3\xA9"},
      {"ipc://localhost/%F0%9F%98%80", "\xF0\x9F\x98\x80"},
      // Bytes that are not UTF-8: one U+FFFD per maximal broken run.
      {"ipc://localhost/a%FFb", "a\xEF\xBF\xBD" "b"},
      {"ipc://localhost/%E2%82", "\xEF\xBF\xBD"},
      {"ipc://localhost/%E2%82x", "\xEF\xBF\xBDx"},
      {"ipc://localhost/%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"ipc://localhost/%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"ipc://localhost/%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      // The path as the engine wrote it, never checked against another
      // grammar: "|" is not encoded in a URL path, and a "%" without two
      // hex digits stays.
      {"ipc://localhost/plugin:app|version", "plugin:app|version"},
      {"ipc://localhost/%zz", "%zz"},
      {"ipc://localhost/a%2", "a%2"},
      {"ipc://localhost/{x}^[y]", "{x}^[y]"},
  };
  for (const auto& [uri, command] : cases) {
    auto request = read_scheme_request(uri, good_headers(), "");
    ASSERT_TRUE(request) << uri << ": " << request.error();
    EXPECT_EQ(request->command, command) << uri;
  }
}

TEST(ReadSchemeRequest, OriginIsParsedAsTheUrlStandardDoes) {
  const std::pair<const char*, const char*> cases[] = {
      {"https://APP.Quillmarsh.team", "https://app.quillmarsh.team/"},
      {"https://app.quillmarsh.team:443", "https://app.quillmarsh.team/"},
      {"http://127.0.0.1:47180", "http://127.0.0.1:47180/"},
      {"norva://localhost", "norva://localhost"},
  };
  for (const auto& [origin, href] : cases) {
    auto request = read_scheme_request(kUri, changed({{"Origin", origin}}), "");
    ASSERT_TRUE(request) << origin << ": " << request.error();
    EXPECT_EQ(request->page_address.href(), href) << origin;
  }
  for (const char* origin : {"null", "https://", "https://a:99999", "http://exa mple.com", "/relative"}) {
    auto request = read_scheme_request(kUri, changed({{"Origin", origin}}), "");
    ASSERT_FALSE(request) << origin;
    EXPECT_EQ(request.error(), "Origin header is not a valid URL") << origin;
  }
}

TEST(IsHeaderText, TabAndPrintableAsciiOnly) {
  // Only tab and bytes 0x20 to 0x7E count, and the empty string passes. CR, NUL, DEL and any byte
  // above 0x7F fail.
  EXPECT_TRUE(is_header_text(""));
  EXPECT_TRUE(is_header_text("a\tb ~"));
  EXPECT_FALSE(is_header_text("a\r"));
  EXPECT_FALSE(is_header_text(std::string_view("a\0", 2)));
  EXPECT_FALSE(is_header_text("\x7F"));
  EXPECT_FALSE(is_header_text("\xC3\xA9"));
}

}  // namespace
}  // namespace norva::check
