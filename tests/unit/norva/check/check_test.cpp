/*
 * Tests the request check on its two transports. check_scheme_request answers custom-scheme
 * requests with HttpResponse values, and check_fallback_message answers message texts with
 * scripts. The fixture rebuilds a CheckEnvironment from its members on each call. It holds the
 * bridge key, the hosted base address, mutex-guarded scheme and grant tables, a dispatch function
 * that records groups and answers the channel group's fetch itself, an application handler, a
 * lookup that knows only the web view main, and a memory budget shared by requests in flight.
 * Tests inspect the answers, stderr, the budget still held, and whether any group ran.
 */
#include "norva/check/check.hpp"

#include <cctype>
#include <thread>

#include <gtest/gtest.h>

#include "norva/bridge/template.hpp"
#include "norva/check/fallback_message.hpp"
#include "norva/ipc/numbers.hpp"

namespace norva::check {
namespace {

constexpr std::string_view kKey = "0123456789abcdefghij";
// Differs from kKey only in the case of its last character, so the comparison must cover the full
// length and the letter case.
constexpr std::string_view kOtherKey = "0123456789abcdefghiJ";
// Has the same origin as base_. The outcome table shows that pages here pass checks that other
// sites fail.
constexpr const char* kHosted = "https://app.quillmarsh.team";
constexpr const char* kOtherSite = "https://other.example";
// Both ids travel in the request headers and in the fallback envelopes. A rejected fallback
// message runs the error id's callback.
constexpr std::uint32_t kCallbackId = 11;
constexpr std::uint32_t kErrorId = 22;

// The groups the shell registers; the channel group's fetch answers as the
// real one does when no channel data exists.
const std::vector<std::string> kGroups = {"path",      "event", "window", "webview",          "app",
                                          "resources", "image", "menu",   "__NORVA_CHANNEL__"};

// Tries the lock from a fresh thread, because calling try_lock on a std::mutex the calling thread
// already holds is undefined. The join makes sure the write to free happens before it is read.
bool free_elsewhere(std::mutex& mutex) {
  bool free = false;
  std::thread([&] {
    if (mutex.try_lock()) {
      free = true;
      mutex.unlock();
    }
  }).join();
  return free;
}

class Check : public ::testing::Test {
 protected:
  // The environment holds references to the fixture's members, so those members must outlive every
  // check started with it.
  CheckEnvironment env() {
    return CheckEnvironment{
        .bridge_key = kKey,
        .base_address = base_,
        .app_schemes = {schemes_mutex_, schemes_},
        .authority = {authority_mutex_, authority_},
        .dispatch = [this](std::string_view group, Invocation& invocation) { return dispatch(group, invocation); },
        .app_commands = app_commands_,
        .find_webview = [this](std::string_view label) -> std::optional<WebViewHandle> {
          // Only the label main names a web view. Any other label makes the check fail to find
          // one.
          if (label != "main") return std::nullopt;
          return WebViewHandle{"main", [] { return std::string("main"); },
                               [this](std::string script) { scripts_.push_back(std::move(script)); }};
        },
        .budget = budget_,
    };
  }

  DispatchResult dispatch(std::string_view group, Invocation& invocation) {
    dispatched_.emplace_back(group);
    // Records whether both check mutexes were free while the group ran.
    locks_free_in_group_ = free_elsewhere(authority_mutex_) && free_elsewhere(schemes_mutex_);
    // A test may replace the whole group step with group_. Otherwise only the listed groups exist,
    // and only the channel fetch is handled.
    if (group_) return group_(group, invocation);
    if (std::find(kGroups.begin(), kGroups.end(), group) == kGroups.end()) return DispatchResult::NoGroup;
    if (group != "__NORVA_CHANNEL__" || invocation.command != "fetch") return DispatchResult::Declined;
    const std::string* id = find_header(invocation.request.headers, "Norva-Channel-Id");
    // Traced: no header, or the value "abc", gives the missing-header message. The value "7"
    // parses as a 32-bit decimal and gives data not found.
    invocation.slot->reject_message(id && parse_u32_decimal(*id) ? "data not found" : "missing channel id header");
    return DispatchResult::Handled;
  }

  static Headers headers(std::string_view origin = kHosted, std::string_view key = kKey, Headers extra = {}) {
    // Content-Type comes first because tests edit h[0] to change it. Extra headers are appended
    // after the defaults.
    Headers h{{"Content-Type", "application/json"},
              {"Norva-Invoke-Key", std::string(key)},
              {"Origin", std::string(origin)},
              {"Norva-Callback", std::to_string(kCallbackId)},
              {"Norva-Error", std::to_string(kErrorId)}};
    h.insert(h.end(), extra.begin(), extra.end());
    return h;
  }

  // The engine's request URI for a command, as the page's script builds it.
  static std::string uri(std::string_view command) {
    std::string out = "ipc://localhost/";
    // Percent-encodes each byte outside the URI unreserved set as uppercase hex. Traced:
    // plugin:window|close becomes plugin%3Awindow%7Cclose.
    for (unsigned char c : command) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      bool unreserved = std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~';
      if (unreserved) {
        out += static_cast<char>(c);
      } else {
        out += {'%', kHex[c >> 4], kHex[c & 0xF]};
      }
    }
    return out;
  }

  std::vector<HttpResponse> send(std::string_view command, Headers h = headers(), std::string_view method = "POST",
                                 std::string_view label = "main") {
    std::vector<HttpResponse> answers;
    // The whole body is given as a string. Answers given during the call are collected, and an
    // empty vector means no answer came.
    check_scheme_request(env(), label, method, uri(command), h, "{}",
                         [&answers](HttpResponse r) { answers.push_back(std::move(r)); });
    return answers;
  }

  static std::string envelope(std::string_view command, std::string_view key = kKey, Json headers = JsonObject(),
                              std::string_view payload = "{}") {
    std::string text = bridge::json_text(Json{{"cmd", Json(command)},
                                             {"callback", kCallbackId},
                                             {"error", kErrorId},
                                             {"payload", nullptr},
                                             {"options", {{"headers", headers}, {"customProtocolIpcBlocked", true}}},
                                             {"__NORVA_INVOKE_KEY__", Json(key)}});
    // The payload is spliced in as text after the rest is built. This lets a payload too deep or
    // too large to build as a Json still be sent. The first match of the searched text is the
    // payload member.
    const std::string null_payload = "\"payload\":null";
    return text.replace(text.find(null_payload), null_payload.size(), "\"payload\":" + std::string(payload));
  }

  // Answers of a fallback message go to the frame that sent it (replies_),
  // never through the web view's main-frame evaluation (scripts_).
  void post(std::string_view text, std::string_view page = kHosted, std::string_view label = "main") {
    CheckEnvironment e = env();
    // post applies request_limit_ to the environment, while send leaves the environment's own
    // value in place.
    e.request_limit = request_limit_;
    check_fallback_message(e, label, text, page, [this](std::string script) { replies_.push_back(std::move(script)); });
  }

  static std::string header(const HttpResponse& r, std::string_view name) {
    const std::string* value = find_header(r.headers, name);
    return value ? *value : "<none>";
  }

  static void expect_reject(const std::vector<HttpResponse>& answers, std::string_view message) {
    ASSERT_EQ(answers.size(), 1u) << message;
    const HttpResponse& r = answers.front();
    // A rejected command still gets status 200. The Norva-Response header marks it as an error,
    // and the body is the message as JSON text.
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(header(r, "Norva-Response"), "error");
    EXPECT_EQ(header(r, "Content-Type"), "application/json");
    EXPECT_EQ(header(r, "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(r, "Access-Control-Expose-Headers"), "Norva-Response");
    EXPECT_EQ(r.body, bridge::json_text(message));
  }

  // Failures of the request itself are answered with a status code and plain text instead of a
  // rejection.
  static void expect_text(const std::vector<HttpResponse>& answers, int status, std::string_view body) {
    ASSERT_EQ(answers.size(), 1u) << body;
    EXPECT_EQ(answers[0].status, status);
    EXPECT_EQ(answers[0].body, body);
    EXPECT_EQ(header(answers[0], "Content-Type"), "text/plain");
    EXPECT_EQ(header(answers[0], "Access-Control-Allow-Origin"), "*");
    EXPECT_EQ(header(answers[0], "Access-Control-Expose-Headers"), "Norva-Response");
  }

  static std::string error_script(std::string_view message) {
    // The shape of a fallback rejection: the error callback called with the message as a JSON
    // string.
    return "window.__NORVA_INTERNALS__.runCallback(" + std::to_string(kErrorId) + ", " + bridge::json_text(message) + ")";
  }

  Url base_ = *Url::parse("https://app.quillmarsh.team/");
  std::mutex schemes_mutex_;
  std::vector<std::string> schemes_;
  std::mutex authority_mutex_;
  AccessAuthority authority_;
  // Answers no command, so an unprefixed command that passes the ACL ends as not found.
  AppCommandHandler app_commands_ = decline_every_command;
  // When set, replaces the default group behaviour inside dispatch.
  std::function<DispatchResult(std::string_view, Invocation&)> group_;

  std::vector<std::string> scripts_;
  MemoryBudget budget_{std::size_t{1} << 20};  // 1 MiB, far below the process's own
  std::vector<std::string> replies_;
  std::size_t request_limit_ = kMaxRequestBytes;
  std::vector<std::string> dispatched_;
  bool locks_free_in_group_ = false;
};

// With empty grant tables, no flag and the default handler.
struct Outcome {
  const char* command;
  const char* page;
  Headers extra;  // request headers; the fallback carries them in its options
  std::string message;
  bool reaches_group;
};

// Rows traced: the channel fetch reaches its group from any site without a grant and gets that
// group's own message, while fetchx and fetch|x must match exactly and so fail the ACL. Unprefixed
// version passes from the hosted origin, from the same origin with explicit port 443, and from a
// norva page, then finds no handler. From another site or over http it fails the ACL. plugin:
// counts as prefixed, while plugin without a colon counts as unprefixed.
const Outcome kOutcomes[] = {
    {"plugin:window|internal_toggle_maximize", kHosted, {},
     "Command plugin:window|internal_toggle_maximize not allowed by ACL", false},
    {"plugin:window|internal_toggle_maximize", kOtherSite, {},
     "Command plugin:window|internal_toggle_maximize not allowed by ACL", false},
    {"plugin:webview|print", kHosted, {}, "Command plugin:webview|print not allowed by ACL", false},
    {"plugin:__NORVA_CHANNEL__|fetch", kHosted, {}, "missing channel id header", true},
    {"plugin:__NORVA_CHANNEL__|fetch", kOtherSite, {{"Norva-Channel-Id", "abc"}}, "missing channel id header", true},
    {"plugin:__NORVA_CHANNEL__|fetch", kOtherSite, {{"Norva-Channel-Id", "7"}}, "data not found", true},
    {"plugin:__NORVA_CHANNEL__|fetchx", kHosted, {}, "Command plugin:__NORVA_CHANNEL__|fetchx not allowed by ACL",
     false},
    {"plugin:__NORVA_CHANNEL__|fetch|x", kHosted, {},
     "Command plugin:__NORVA_CHANNEL__|fetch|x not allowed by ACL", false},
    {"version", kHosted, {}, "Command version not found", false},
    {"version", "https://app.quillmarsh.team:443", {}, "Command version not found", false},
    {"version", "norva://localhost", {}, "Command version not found", false},
    {"version", kOtherSite, {}, "Command version not allowed by ACL", false},
    {"version", "http://app.quillmarsh.team", {}, "Command version not allowed by ACL", false},
    {"plugin:", kHosted, {}, "Command plugin: not allowed by ACL", false},
    {"plugin", kHosted, {}, "Command plugin not found", false},
    {"plugin:tray|new", kHosted, {}, "Command plugin:tray|new not allowed by ACL", false},
};

TEST_F(Check, OutcomesOverTheCustomScheme) {
  for (const Outcome& c : kOutcomes) {
    // Cleared for each row, so reaches_group speaks for that row alone.
    dispatched_.clear();
    expect_reject(send(c.command, headers(c.page, kKey, c.extra)), c.message);
    EXPECT_EQ(!dispatched_.empty(), c.reaches_group) << c.command;
  }
}

TEST_F(Check, OutcomesAsFallbackMessages) {
  for (const Outcome& c : kOutcomes) {
    replies_.clear();
    JsonObject extra;
    // On this transport the extra headers travel in the envelope's options.headers.
    for (const auto& [name, value] : c.extra) extra[name] = Json(value);
    // A path, query and fragment are added to the page address, so the outcome must depend on its
    // origin only.
    post(envelope(c.command, kKey, extra), std::string(c.page) + "/some/page?x=1#top");
    ASSERT_EQ(replies_.size(), 1u) << c.command;
    EXPECT_EQ(replies_[0], error_script(c.message)) << c.command;
  }
  EXPECT_TRUE(scripts_.empty()) << "no answer runs in the main frame";
}

TEST_F(Check, PercentDecodedCommandAddress) {
  std::vector<HttpResponse> answers;
  // The address is percent-decoded before lookup, so it names plugin:webview|print.
  check_scheme_request(env(), "main", "POST", "ipc://localhost/plugin%3Awebview%7Cprint", headers(), "",
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  expect_reject(answers, "Command plugin:webview|print not allowed by ACL");
}

TEST_F(Check, MethodsOtherThanPost) {
  // OPTIONS is answered before the web view label is looked up. So the unknown label nobody still
  // gets 200, with no Content-Type header.
  auto options = send("version", {}, "OPTIONS", "nobody");
  ASSERT_EQ(options.size(), 1u);
  EXPECT_EQ(options[0].status, 200);
  EXPECT_EQ(options[0].body, "");
  EXPECT_EQ(header(options[0], "Access-Control-Allow-Headers"), "*");
  EXPECT_EQ(header(options[0], "Access-Control-Allow-Origin"), "*");
  EXPECT_EQ(header(options[0], "Access-Control-Expose-Headers"), "Norva-Response");
  EXPECT_EQ(header(options[0], "Content-Type"), "<none>");

  // Method names are compared exactly, so lowercase post is refused just like GET, PUT and the
  // empty name.
  for (const char* method : {"GET", "PUT", "post", ""}) {
    expect_text(send("version", headers(), method, "nobody"), 405, "only POST and OPTIONS are allowed");
  }
}

TEST_F(Check, UnreadableRequestsGetTheirMessage) {
  // The failures are reported in this order: the unknown label first, then the missing key header,
  // then an Origin that is not a URL.
  expect_text(send("version", headers(), "POST", "nobody"), 500, "failed to acquire webview reference");
  expect_text(send("version", {{"Origin", kHosted}}), 500, "missing Norva-Invoke-Key header");
  expect_text(send("version", headers("null")), 500, "Origin header is not a valid URL");
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(Check, WrongKeyGetsNoAnswerAndOneLineNamingNoKey) {
  // These keys differ in case, lack one character, add one, or are empty.
  const std::string wrong_keys[] = {std::string(kOtherKey), std::string(kKey.substr(0, 19)), std::string(kKey) + "x",
                                    ""};
  for (const std::string& wrong : wrong_keys) {
    testing::internal::CaptureStderr();
    auto answers = send("plugin:__NORVA_CHANNEL__|fetch", headers(kHosted, wrong));
    post(envelope("version", wrong));
    std::string err = testing::internal::GetCapturedStderr();

    EXPECT_TRUE(answers.empty()) << wrong;
    EXPECT_TRUE(replies_.empty()) << wrong;
    EXPECT_TRUE(dispatched_.empty()) << wrong;
    // One stderr line per transport, two in all, naming neither the right key nor the wrong one.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;
    EXPECT_NE(err.find("bridge key did not match"), std::string::npos) << err;
    EXPECT_EQ(err.find(kKey), std::string::npos);
    if (!wrong.empty()) {
      EXPECT_EQ(err.find(wrong), std::string::npos);
    }
  }
  // The next request with the right key is answered as ever.
  expect_reject(send("version", headers(kOtherSite)), "Command version not allowed by ACL");
}

// A body source that records what the check asked of it and delivers what
// the test says, at once or later.
struct RecordedBody {
  int asked = 0;
  std::size_t limit = 0;
  BodySink sink;

  // Records the size limit the check passes and keeps the sink, so a test can deliver the body
  // after check_scheme_request has returned.
  BodySource source() {
    return [this](std::size_t l, BodySink k) {
      ++asked;
      limit = l;
      sink = std::move(k);
    };
  }

  // The text in pieces of `step` bytes, then the end.
  void deliver(std::string_view text, std::size_t step) {
    for (std::size_t at = 0; at < text.size(); at += step) {
      std::string_view piece = text.substr(at, step);
      // A false return means the check stopped reading, so no end follows.
      if (!sink.piece({reinterpret_cast<const std::uint8_t*>(piece.data()), piece.size()})) return;
    }
    sink.end(std::nullopt);
  }
};

TEST_F(Check, TheKeyIsComparedBeforeTheBodyIsRead) {
  // Whatever the body would have been, a wrong key never has it read.
  RecordedBody body;
  std::vector<HttpResponse> answers;
  testing::internal::CaptureStderr();
  check_scheme_request(env(), "main", "POST", uri("version"), headers(kHosted, kOtherKey), body.source(),
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(body.asked, 0);
  EXPECT_TRUE(answers.empty());
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

  // A body that is no JSON, with a wrong key: dropped, not a parse error.
  testing::internal::CaptureStderr();
  check_scheme_request(env(), "main", "POST", uri("version"), headers(kHosted, kOtherKey), "{not json",
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  testing::internal::GetCapturedStderr();
  EXPECT_TRUE(answers.empty());

  // The headers' own failures still come first, in their order, key or not.
  testing::internal::CaptureStderr();
  Headers no_origin = headers(kHosted, kOtherKey);
  std::erase_if(no_origin, [](const auto& h) { return h.first == "Origin"; });
  check_scheme_request(env(), "main", "POST", uri("version"), no_origin, body.source(),
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  Headers html = headers(kHosted, kOtherKey);
  html[0].second = "text/html";
  check_scheme_request(env(), "main", "POST", uri("version"), html, body.source(),
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  // Each header failure is answered 500 with its own message and logs nothing, even though the key
  // is wrong.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_EQ(answers.size(), 2u);
  expect_text({answers[0]}, 500, "missing Origin header");
  expect_text({answers[1]}, 500, "content type text/html is not implemented");
  EXPECT_EQ(body.asked, 0);
}

TEST_F(Check, ABodyIsReadWithinTheLimitAndMayArriveLater) {
  RecordedBody body;
  std::vector<HttpResponse> answers;
  CheckEnvironment e = env();  // outlives the read, as the road's does
  check_scheme_request(e, "main", "POST", uri("version"), headers(kOtherSite), body.source(),
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  ASSERT_EQ(body.asked, 1);
  EXPECT_EQ(body.limit, std::size_t{536870912});  // 512 MiB
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(dispatched_.empty());
  // Three-byte pieces split tokens across pieces, and the parse must still succeed.
  body.deliver(R"({"a":[1,2,3]})", 3);
  expect_reject(answers, "Command version not allowed by ACL");
}

// A JSON body is parsed as it arrives: the piece that shows it is no JSON
// gets the answer, and the reading stops there.
TEST_F(Check, ABodyThatIsNoJsonIsAnsweredAtThePieceThatShowsIt) {
  RecordedBody body;
  std::vector<HttpResponse> answers;
  CheckEnvironment e = env();
  check_scheme_request(e, "main", "POST", uri("version"), headers(kOtherSite), body.source(),
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  ASSERT_EQ(body.asked, 1);
  auto piece = [&](std::string_view text) {
    return body.sink.piece({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
  };
  EXPECT_TRUE(piece(R"({"a":[1,)"));
  EXPECT_TRUE(answers.empty());
  // The first piece is the eight bytes {"a":[1, at offsets 0 to 7, so the x that shows the text is
  // not JSON sits at byte 8. piece returns false to stop the read.
  EXPECT_FALSE(piece(R"(x]})"));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].status, 500);
  std::string text(answers[0].body.begin(), answers[0].body.end());
  EXPECT_TRUE(text.starts_with("JSON parse error at byte 8: ")) << text;
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(Check, ABodyTheShellWillNotHoldOrCouldNotRead) {
  struct Case {
    BodyError error;
    std::string message;
  };
  const Case cases[] = {
      {{BodyFailure::TooLarge, {}}, "request body is larger than the limit of 536870912 bytes"},
      {{BodyFailure::ReadFailed, "stream closed"}, "failed to read the request body: stream closed"},
  };
  for (const Case& c : cases) {
    // A local-context grant admits the hosted page, so the only failure left is the body's.
    authority_.allowed["plugin:window|close"] = {CommandGrant{ExecutionContext{true, std::nullopt}, {"*"}, {}, {}}};
    RecordedBody body;
    std::vector<HttpResponse> answers;
    CheckEnvironment e = env();
    check_scheme_request(e, "main", "POST", uri("plugin:window|close"), headers(), body.source(),
                         [&](HttpResponse r) { answers.push_back(std::move(r)); });
    ASSERT_EQ(body.asked, 1);
    // The body ends with an error and no pieces before it. The check answers 500 with the
    // failure's message and never dispatches.
    body.sink.end(c.error);
    expect_text(answers, 500, c.message);
    EXPECT_TRUE(dispatched_.empty()) << c.message;
  }
}

TEST(BodyInMemory, HoldsAtMostTheLimit) {
  struct Read {
    std::string bytes;
    int ends = 0;
    std::optional<BodyError> failure;
  };
  auto read = [](std::string_view text, std::size_t limit) {
    Read got;
    body_in_memory(text)(limit, {[&](std::span<const std::uint8_t> p) {
                                   got.bytes.append(reinterpret_cast<const char*>(p.data()), p.size());
                                   return true;
                                 },
                                 [&](std::optional<BodyError> f) {
                                   ++got.ends;
                                   got.failure = std::move(f);
                                 }});
    return got;
  };
  // The limit is inclusive. Five bytes under a limit of 5 pass, while six give no piece at all,
  // only one end carrying TooLarge.
  Read at = read("12345", 5);
  EXPECT_EQ(at.bytes, "12345");
  EXPECT_EQ(at.ends, 1);
  EXPECT_FALSE(at.failure);
  Read over = read("123456", 5);
  EXPECT_EQ(over.bytes, "");
  EXPECT_EQ(over.ends, 1);
  ASSERT_TRUE(over.failure);
  EXPECT_EQ(over.failure->failure, BodyFailure::TooLarge);
}

TEST_F(Check, UnreadableFallbackMessages) {
  post("not json");
  ASSERT_EQ(replies_.size(), 1u);
  // The reply for a text that is not JSON carries read_fallback_message's own error inside a
  // console.error call.
  EXPECT_EQ(replies_[0], "console.error(" + bridge::json_text(read_fallback_message("not json").error()) + ")");

  replies_.clear();
  post(R"({"callback":1,"error":2,"payload":{},"__NORVA_INVOKE_KEY__":"k"})");
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0], "console.error(\"invalid fallback message: member \\\"cmd\\\" is missing\")");

  replies_.clear();
  // These three get no reply at all: an unknown web view, a page address that is not a URL, and
  // bad text sent to an unknown web view.
  post(envelope("version"), kHosted, "nobody");  // no such web view
  post(envelope("version"), "not a url");        // a page address that is no URL
  post("not json", kHosted, "nobody");
  EXPECT_TRUE(replies_.empty());
  EXPECT_TRUE(scripts_.empty());
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(Check, FallbackTextAboveTheLimitIsRefusedUnread) {
  std::string text = envelope("version");
  // The limit is inclusive. A text exactly at the limit is read and reaches the application
  // handler. One byte more is refused unread, and the message gives both sizes.
  request_limit_ = text.size();
  post(text);
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0], error_script("Command version not found")) << "a text of exactly the limit is read";

  replies_.clear();
  request_limit_ = text.size() - 1;
  post(text);
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0], "console.error(" +
                             bridge::json_text("IPC message of " + std::to_string(text.size()) +
                                               " bytes is larger than the limit of " + std::to_string(text.size() - 1) +
                                               " bytes") +
                             ")");
  EXPECT_TRUE(dispatched_.empty());
}

TEST_F(Check, GrantedCommandReachesItsGroupWithTheGrants) {
  // Window label main with scope 9. The local context admits the hosted page but not another site.
  authority_.allowed["plugin:window|close"] = {
      CommandGrant{ExecutionContext{true, std::nullopt}, {"main"}, {}, 9}};
  std::vector<std::uint64_t> scopes;
  group_ = [&](std::string_view group, Invocation& invocation) {
    EXPECT_EQ(group, "window");
    EXPECT_EQ(invocation.command, "close");
    EXPECT_EQ(invocation.request.command, "plugin:window|close");
    if (invocation.access) {
      for (const auto& grant : *invocation.access) scopes.push_back(grant.scope_id.value_or(0));
    }
    invocation.slot->resolve(Json("closed"));
    return DispatchResult::Handled;
  };
  auto answers = send("plugin:window|close");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(header(answers[0], "Norva-Response"), "ok");
  EXPECT_EQ(answers[0].body, "\"closed\"");
  EXPECT_EQ(scopes, (std::vector<std::uint64_t>{9}));
  // The group ran with both check mutexes free, so it could take them itself without a deadlock.
  EXPECT_TRUE(locks_free_in_group_);

  // The same grant gives a page of another site nothing.
  expect_reject(send("plugin:window|close", headers(kOtherSite)), "Command plugin:window|close not allowed by ACL");
}

TEST_F(Check, GroupDispatchRunsWithoutTheCheckLocks) {
  send("plugin:__NORVA_CHANNEL__|fetch");
  ASSERT_EQ(dispatched_, (std::vector<std::string>{"__NORVA_CHANNEL__"}));
  EXPECT_TRUE(locks_free_in_group_);
}

TEST_F(Check, GroupThatDeclinesOrIsMissing) {
  authority_.allowed["plugin:window|nope"] = {CommandGrant{ExecutionContext{true, std::nullopt}, {"*"}, {}, {}}};
  authority_.allowed["plugin:tray|new"] = {CommandGrant{ExecutionContext{true, std::nullopt}, {"*"}, {}, {}}};
  // Declined gives not found with the command part after the bar. NoGroup names the group instead.
  expect_reject(send("plugin:window|nope"), "Command nope not found");
  expect_reject(send("plugin:tray|new"), "plugin tray not found");
}

TEST_F(Check, ApplicationHandlerTakesUnprefixedCommands) {
  app_commands_ = [](Invocation& invocation) {
    // Returning false means the command was not handled, which gives not found, as for other
    // below.
    if (invocation.command != "version") return false;
    invocation.slot->resolve(Json("1.0"));
    return true;
  };
  auto answers = send("version");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(header(answers[0], "Norva-Response"), "ok");
  expect_reject(send("other"), "Command other not found");
}

TEST_F(Check, NoRequestIsAnsweredTwice) {
  // A group that answers and then declines, and one that answers twice.
  authority_.allowed["plugin:window|close"] = {CommandGrant{ExecutionContext{true, std::nullopt}, {"*"}, {}, {}}};
  // The first answer wins. The later reject and the Declined result are both ignored, on both
  // transports.
  group_ = [](std::string_view, Invocation& invocation) {
    invocation.slot->resolve(Json(1));
    invocation.slot->reject_message("again");
    return DispatchResult::Declined;
  };
  auto answers = send("plugin:window|close");
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(header(answers[0], "Norva-Response"), "ok");

  post(envelope("plugin:window|close"));
  ASSERT_EQ(replies_.size(), 1u);
  // The success callback kCallbackId, called with the first resolved value, 1.
  EXPECT_EQ(replies_[0], "window.__NORVA_INTERNALS__.runCallback(11, 1)");
}

TEST_F(Check, GroupMayAnswerLaterFromAnotherThread) {
  authority_.allowed["plugin:window|close"] = {CommandGrant{ExecutionContext{true, std::nullopt}, {"*"}, {}, {}}};
  // The slot outlives the dispatch and may be answered after check_scheme_request has returned.
  AnswerSlotPtr kept;
  group_ = [&](std::string_view, Invocation& invocation) {
    kept = invocation.slot;
    return DispatchResult::Handled;
  };
  std::vector<HttpResponse> later;
  std::mutex mutex;
  check_scheme_request(env(), "main", "POST", uri("plugin:window|close"), headers(), "",
                       [&](HttpResponse r) {
                         // The answer may come from another thread, so the callback takes a mutex.
                         std::lock_guard lock(mutex);
                         later.push_back(std::move(r));
                       });
  std::thread([slot = kept] { slot->resolve(Json("done")); }).join();
  // A second resolve on a slot already answered gives no second answer.
  std::thread([slot = kept] { slot->resolve(Json("twice")); }).join();
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].body, "\"done\"");
  EXPECT_EQ(header(later[0], "Norva-Response"), "ok");
}

// The text of `n` empty objects in an array: three bytes each, sixteen or
// more once parsed.
std::string many_objects(std::size_t n) {
  // The text is 3n+1 bytes long: 10'000 objects take 30,001 bytes and 200'000 take 600,001. Once
  // parsed, 200'000 values of sixteen bytes or more need over 3 MB, well past the 1 MiB budget.
  std::string text = "[{}";
  for (std::size_t i = 1; i < n; ++i) text += ",{}";
  return text + "]";
}

// depth opening brackets followed by as many closing ones, giving depth levels of nesting.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

const std::string kTooDeep = "JSON nesting is deeper than the limit of 1000 levels";
const std::string kOverBudget =
    "IPC request needs more memory than the budget of 1048576 bytes that requests in flight share";

// A scheme body that nests too deep or grows past the budget when parsed is
// answered 500 with the reason, whatever its pieces; all it held is given
// back, and the next request is answered as ever.
TEST_F(Check, ABodyTooDeepOrPastTheBudgetIsRefusedAndGivesBack) {
  struct Case {
    std::string body;
    std::string content_type;
    std::string message;  // empty: it passes
  };
  // Limits traced: 1000 levels pass and 1001 fail, and the object around nested(1000) adds the
  // 1001st level. 300,000 raw bytes fit the 1,048,576-byte budget and 1,100,000 do not. A
  // 200,000-level body fails on depth, not on the budget.
  const Case cases[] = {
      {nested(1000), "application/json", ""},
      {nested(1001), "application/json", kTooDeep},
      {"{\"a\":" + nested(1000) + "}", "application/json", kTooDeep},
      {nested(200'000), "application/json", kTooDeep},
      {many_objects(10'000), "application/json", ""},
      {many_objects(200'000), "application/json", kOverBudget},
      {std::string(300'000, 'x'), "application/octet-stream", ""},
      {std::string(1'100'000, 'x'), "application/octet-stream", kOverBudget},
  };
  for (const Case& c : cases) {
    // Each body goes in once in 64 KiB pieces and once whole, so the result must not depend on
    // where the pieces split.
    for (std::size_t step : {std::size_t{64} << 10, c.body.size()}) {
      RecordedBody body;
      std::vector<HttpResponse> answers;
      CheckEnvironment e = env();
      Headers h = headers(kOtherSite);
      h[0].second = c.content_type;
      check_scheme_request(e, "main", "POST", uri("version"), h, body.source(),
                           [&](HttpResponse r) { answers.push_back(std::move(r)); });
      body.deliver(c.body, step);
      if (c.message.empty()) {
        expect_reject(answers, "Command version not allowed by ACL");
      } else {
        expect_text(answers, 500, c.message);
      }
      // Whatever the outcome, everything the request charged is given back once it is answered.
      EXPECT_EQ(budget_.held(), 0u) << c.body.size() << " in pieces of " << step;
    }
  }
  expect_reject(send("version", headers(kOtherSite)), "Command version not allowed by ACL");
}

// Requests in flight share the budget: what two bodies being read hold adds
// up, and each gives back when answered.
TEST_F(Check, RequestsInFlightShareTheBudget) {
  const std::string text = many_objects(10'000);
  RecordedBody first, second;
  std::vector<HttpResponse> answers;
  CheckEnvironment e = env();
  for (RecordedBody* body : {&first, &second}) {
    check_scheme_request(e, "main", "POST", uri("version"), headers(kOtherSite), body->source(),
                         [&](HttpResponse r) { answers.push_back(std::move(r)); });
    // Everything but the closing bracket, so both parses stay open and keep their charge.
    ASSERT_TRUE(body->sink.piece({reinterpret_cast<const std::uint8_t*>(text.data()), text.size() - 1}));
  }
  const std::size_t both = budget_.held();
  // Each open parse holds at least the size of 10'000 Json values.
  EXPECT_GT(both, 2 * 10'000 * sizeof(Json) - 1);
  first.deliver("]", 1);
  EXPECT_LT(budget_.held(), both);
  EXPECT_GT(budget_.held(), 10'000 * sizeof(Json) - 1);
  second.deliver("]", 1);
  EXPECT_EQ(budget_.held(), 0u);
  // Each body is answered once its closing bracket arrives.
  ASSERT_EQ(answers.size(), 2u);
}

// The command gets the value as it was parsed and charged, on both
// transports: never a copy of it in other storage that no budget counts.
TEST_F(Check, TheCommandHoldsTheChargedValueItself) {
  std::size_t held_in_command = 0;
  std::vector<bool> counted;
  app_commands_ = [&](Invocation& invocation) {
    held_in_command = budget_.held();
    const Json& body = std::get<Json>(invocation.request.body);
    // The body's storage differs from the default one and holds the full 10'000-element array, so
    // the command sees the value in the storage its request was charged for.
    counted.push_back(body.storage().get() != boost::json::storage_ptr().get() && body.as_array().size() == 10'000);
    invocation.slot->reject_message("seen");
    return true;
  };
  const std::string text = many_objects(10'000);
  std::vector<HttpResponse> answers;
  check_scheme_request(env(), "main", "POST", uri("version"), headers(), text,
                       [&](HttpResponse r) { answers.push_back(std::move(r)); });
  expect_reject(answers, "seen");
  EXPECT_GT(held_in_command, 10'000 * sizeof(Json));
  post(envelope("version", kKey, JsonObject(), text));
  EXPECT_GT(held_in_command, 10'000 * sizeof(Json));
  EXPECT_EQ(counted, (std::vector<bool>{true, true}));
  EXPECT_EQ(budget_.held(), 0u);
}

// A fallback message is read in two passes: its syntax and small members
// first, then, only once the key matched, its payload. A text that is no
// JSON is reported however deep it nests; a wrong key never has the payload
// built, so a payload too deep or too large for the budget leaves it
// unanswered, as any wrong key does; with the right key the call fails
// through its error callback with the reason.
TEST_F(Check, FallbackPayloadIsBuiltOnlyOnceTheKeyMatched) {
  struct Case {
    std::string payload;
    std::string message;  // empty: it passes
  };
  const Case cases[] = {
      {nested(1000), ""},
      {nested(1001), kTooDeep},
      {nested(300'000), kTooDeep},
      {many_objects(10'000), ""},
      {many_objects(100'000), kOverBudget},  // 300 KB of text, several MB once built
  };
  for (const Case& c : cases) {
    for (std::string_view key : {kKey, kOtherKey}) {
      replies_.clear();
      const std::string text = envelope("version", key, JsonObject(), c.payload);
      testing::internal::CaptureStderr();
      post(text);
      std::string err = testing::internal::GetCapturedStderr();
      EXPECT_EQ(budget_.held(), 0u);
      // With a wrong key the message stays unanswered whatever the payload, with one stderr line
      // and nothing left held.
      if (key != kKey) {
        EXPECT_TRUE(replies_.empty()) << c.payload.size();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        continue;
      }
      EXPECT_EQ(err, "");
      ASSERT_EQ(replies_.size(), 1u);
      EXPECT_EQ(replies_[0], error_script(c.message.empty() ? "Command version not found" : c.message))
          << c.payload.size();
    }
  }
  // The syntax is checked to the end, however deep: a fault after a deep
  // payload is the parser's text, key or not.
  for (std::string_view key : {kKey, kOtherKey}) {
    replies_.clear();
    std::string text = envelope("version", key, JsonObject(), nested(300'000));
    // Two commas before the final brace break the syntax after a payload deeper than the limit.
    // Both keys get the parser's error rather than the depth message.
    post(text.insert(text.size() - 1, ",,"));
    ASSERT_EQ(replies_.size(), 1u);
    EXPECT_TRUE(replies_[0].starts_with("console.error(\"JSON parse error at byte ")) << replies_[0];
  }
  // A text the budget cannot hold while it is read is reported as one above the limit is.
  replies_.clear();
  // A string of 2^20 characters inside the envelope goes past the 1 MiB budget while the text is
  // read. It is reported through console.error, not through the error callback.
  post(envelope("version", kKey, JsonObject(), "\"" + std::string(1 << 20, 'x') + "\""));
  ASSERT_EQ(replies_.size(), 1u);
  EXPECT_EQ(replies_[0], "console.error(" + bridge::json_text(kOverBudget) + ")");
  EXPECT_EQ(budget_.held(), 0u);
}

}  // namespace
}  // namespace norva::check
