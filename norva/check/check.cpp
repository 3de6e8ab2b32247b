/*
 * Runs the page request check for three entry points: a request already read, a custom-scheme HTTP
 * request whose body may arrive after the call returns, and a fallback message's JSON text. Each
 * path first classifies the page and compares the bridge key through admit_request, returning
 * without an answer on a wrong key before any body or payload is built. It then hands the request
 * to check_admitted. That function resolves access under the authority lock, applies the gate, and
 * routes the command to the application's handler or a named group, rejecting through a shared
 * AnswerSlot when nothing takes it.
 */
#include "norva/check/check.hpp"

#include <algorithm>
#include <cstdio>

#include "norva/bridge/answer.hpp"
#include "norva/bridge/template.hpp"
#include "norva/check/access.hpp"
#include "norva/check/command_address.hpp"
#include "norva/check/fallback_message.hpp"
#include "norva/check/outcomes.hpp"
#include "norva/check/scheme_request.hpp"
#include "norva/ipc/json_body.hpp"
#include "norva/ipc/limits.hpp"
#include "norva/url/url.hpp"

namespace norva::check {
namespace {

// Equal length, then every byte, without stopping early: the time taken
// tells nothing of where a guess went wrong.
bool keys_equal(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < given.size(); ++i) {
    // OR-ing each XOR keeps every byte in the loop, and one differing byte leaves difference
    // nonzero for good: 'a' ^ 'c' is 2, and no later byte can clear that bit.
    difference |= static_cast<unsigned char>(given[i] ^ expected[i]);
  }
  return difference == 0;
}

std::string too_large_message(std::size_t size, std::size_t limit) {
  return "IPC message of " + std::to_string(size) + " bytes is larger than the limit of " + std::to_string(limit) +
         " bytes";
}

}  // namespace

std::optional<OriginClass> admit_request(const CheckEnvironment& env, const PageRequest& request) {
  OriginClass origin_class;
  {
    std::lock_guard lock(env.app_schemes.mutex);
    // The scheme list's lock covers classification alone and is released before the key is
    // compared, so nothing else runs under it.
    origin_class = classify_origin(request.page_address, env.base_address, env.app_schemes.value);
  }

  if (!keys_equal(request.invoke_key, env.bridge_key)) {
    std::fwrite(kKeyMismatchLine.data(), 1, kKeyMismatchLine.size(), stderr);
    // Callers return as soon as they get nullopt, so no path sends a rejection for a wrong key.
    return std::nullopt;  // the responder goes unanswered: the page's call stays pending
  }
  return origin_class;
}

void check_request(const CheckEnvironment& env, const WebViewHandle& webview, PageRequest request,
                   AnswerSlot::Responder responder) {
  // The same two steps the scheme and fallback paths take, for a request whose body is already in
  // place.
  if (auto origin_class = admit_request(env, request)) {
    check_admitted(env, webview, std::move(request), *origin_class, std::move(responder));
  }
}

void check_admitted(const CheckEnvironment& env, const WebViewHandle& webview, PageRequest request,
                    OriginClass origin_class, AnswerSlot::Responder responder) {
  // A large body is freed away from this thread, which may be the window's.
  struct Dispose {
    PageRequest& request;
    ~Dispose() {
      if (Json* value = std::get_if<Json>(&request.body)) dispose_json(std::move(*value));
    }
  } dispose{request};
  // Shared so that the invocation, and any group that keeps it past this call, can answer later;
  // every rejection below answers through this same slot.
  auto slot = std::make_shared<AnswerSlot>(std::move(responder));
  // Borrows request.page_address, so origin is only valid while request lives, within this call.
  Origin origin{origin_class, &request.page_address};

  Access access;
  bool app_commands_flag = false;
  {
    std::lock_guard lock(env.authority.mutex);
    // Read inside the authority lock, in the documented lock order; with no window_label function
    // the label is empty.
    std::string window_label = webview.window_label ? webview.window_label() : std::string();
    access = resolve_access(env.authority.value, request.command, window_label, webview.label, origin);
    // Access and the flag are copied out so that the gate and the dispatch below run with the
    // authority lock released.
    app_commands_flag = env.authority.value.app_commands;
  }

  // The gate only learns whether access resolved. For example, a remote page sending an ungranted
  // application command is rejected here with kNotAllowed, before any handler is looked up.
  if (!passes_gate(request.command, origin_class, app_commands_flag, access.has_value())) {
    slot->reject_message(fill(kNotAllowed, request.command));
    return;
  }

  std::optional<GroupCommand> group = split_group_command(request.command);
  // A group command carries only the part after the bar, and an application command its whole
  // address; access is a pointer into the local above, null when nothing resolved.
  Invocation invocation{request, group ? group->command : std::string_view(request.command),
                        access ? &*access : nullptr, slot};
  if (!group) {
    // A missing handler and a declining one give the same not-found rejection.
    if (!env.app_commands || !env.app_commands(invocation)) slot->reject_message(fill(kNotFound, request.command));
    return;
  }
  // Without a dispatch function every group counts as absent; Handled leaves the answer to the
  // group, through the slot.
  switch (env.dispatch ? env.dispatch(group->group, invocation) : DispatchResult::NoGroup) {
    case DispatchResult::NoGroup:
      slot->reject_message(fill(kNoGroup, group->group));
      break;
    case DispatchResult::Declined:
      slot->reject_message(fill(kNotFound, group->command));
      break;
    case DispatchResult::Handled:
      break;
  }
}

void check_scheme_request(const CheckEnvironment& env, std::string_view webview_label, std::string_view method,
                          std::string_view uri, Headers headers, const BodySource& body,
                          HttpResponder respond) {
  // These two answers come before the web view lookup and without any key check.
  if (method == "OPTIONS") return respond(bridge::scheme_options_answer());
  if (method != "POST") return respond(bridge::scheme_text_answer(405, std::string(kMethodNotAllowed)));

  std::optional<WebViewHandle> webview = env.find_webview ? env.find_webview(webview_label) : std::nullopt;
  if (!webview) return respond(bridge::scheme_text_answer(500, std::string(kNoWebView)));

  auto head = read_scheme_head(uri, std::move(headers));
  if (!head) return respond(bridge::scheme_text_answer(500, std::move(head.error())));

  // The key before the body: a request that is not genuine is dropped
  // before a byte of its body is read.
  std::optional<OriginClass> origin_class = admit_request(env, head->request);
  // admit_request has already written its line; respond is never called for this request.
  if (!origin_class) return;

  // Shared by both sink callbacks because body may deliver pieces after this function returns; env
  // is captured by reference, which is why it must outlive the read.
  struct Pending {
    WebViewHandle webview;
    SchemeRequestHead head;
    OriginClass origin_class;
    HttpResponder respond;
    Bytes bytes;      // a raw body, as it arrives
    BudgetHold held;  // the raw body's capacity
    JsonBody json;    // a JSON body, parsed as it arrives

    // Takes the bytes of a raw body's piece from the budget before they are held.
    bool hold(std::span<const std::uint8_t> piece, MemoryBudget& budget) {
      std::size_t size = bytes.size() + piece.size();
      if (size > bytes.capacity()) {
        // Capacity at least doubles. With capacity 100 holding 90 bytes, a 30-byte piece needs 120
        // and takes max(120, 200) = 200 from the budget.
        std::size_t capacity = std::max(size, 2 * bytes.capacity());
        // The whole new capacity is charged before the older hold is replaced, and bytes is grown
        // only once the budget agreed.
        BudgetHold more = BudgetHold::take(budget, capacity);
        if (!more) {
          // On refusal the bytes and their charge are let go at once, not when Pending is
          // destroyed.
          bytes = Bytes();
          held.release();
          return false;
        }
        bytes.reserve(capacity);
        held = std::move(more);
      }
      bytes.insert(bytes.end(), piece.begin(), piece.end());
      return true;
    }
  };
  // Braces, not parentheses: clang 14, which builds the fuzz targets, has no
  // aggregate initialisation from a parenthesised list.
  auto pending = std::make_shared<Pending>(Pending{std::move(*webview), std::move(*head), *origin_class,
                                                   std::move(respond), {}, {}, JsonBody({.budget = &env.budget})});
  BodySink sink;
  sink.piece = [&env, pending](std::span<const std::uint8_t> piece) {
    // head.kind, fixed when the head was read, sends every piece of the body either to the raw
    // buffer or to the incremental JSON parser.
    if (pending->head.kind == BodyKind::Bytes) {
      if (pending->hold(piece, env.budget)) return true;
      pending->respond(bridge::scheme_text_answer(500, over_budget_message(env.budget.limit())));
      // False tells the source to stop; the 500 answer has already been sent.
      return false;
    }
    if (pending->json.feed(piece)) return true;
    // Not JSON, too deep or past the budget: answered now, the rest left unread.
    pending->respond(bridge::scheme_text_answer(500, pending->json.finish().error()));
    return false;
  };
  sink.end = [&env, pending](std::optional<BodyError> failure) {
    if (failure) {
      // A failed read frees the raw bytes and their charge first. A too-large body then reports
      // the limit in bytes, and any other failure the source's detail.
      pending->bytes = Bytes();
      pending->held.release();
      std::string message = failure->failure == BodyFailure::TooLarge
                                ? fill(kBodyTooLarge, std::to_string(env.request_limit))
                                : fill(kBodyUnread, failure->detail);
      return pending->respond(bridge::scheme_text_answer(500, std::move(message)));
    }
    if (pending->head.kind == BodyKind::Bytes) {
      pending->head.request.body = Body(std::in_place_type<Bytes>, std::move(pending->bytes));
    } else {
      auto value = pending->json.finish();
      // finish turns an invalid or unfinished document into an error, answered 500.
      if (!value) return pending->respond(bridge::scheme_text_answer(500, std::move(value.error())));
      pending->head.request.body.emplace<Json>(std::move(*value));
    }
    check_admitted(env, pending->webview, std::move(pending->head.request), pending->origin_class,
                   [respond = std::move(pending->respond)](Answer answer) { respond(bridge::scheme_answer(answer)); });
    pending->held.release();  // the raw body is the command's now
  };
  // The source receives the limit and the sink, and may call the sink only after this function has
  // returned.
  body(env.request_limit, std::move(sink));
}

void check_scheme_request(const CheckEnvironment& env, std::string_view webview_label, std::string_view method,
                          std::string_view uri, Headers headers, std::string_view body,
                          HttpResponder respond) {
  // Wraps the text as a BodySource, so a body in memory passes the same steps as a streamed one.
  check_scheme_request(env, webview_label, method, uri, std::move(headers), body_in_memory(body), std::move(respond));
}

void check_fallback_message(const CheckEnvironment& env, std::string_view webview_label, std::string_view text,
                            std::string_view page_address, ScriptResponder reply) {
  std::optional<WebViewHandle> webview = env.find_webview ? env.find_webview(webview_label) : std::nullopt;
  // With no web view or no reply function the message is dropped silently, since no answer could
  // be delivered.
  if (!webview || !reply) return;

  auto console_error = [&reply](std::string message) {
    // Encoding the message as JSON makes any text a string literal inside the script.
    reply("console.error(" + bridge::json_text(Json(message)) + ")");
  };
  // The size limit is checked before the budget is asked for anything.
  if (text.size() > env.request_limit) return console_error(too_large_message(text.size(), env.request_limit));
  // The text is held while it is read, whoever holds its bytes.
  BudgetHold text_held = BudgetHold::take(env.budget, text.size());
  if (!text_held) return console_error(over_budget_message(env.budget.limit()));

  auto envelope = read_fallback_envelope(text);
  if (!envelope) return console_error(std::move(envelope.error()));

  auto page = Url::parse(page_address);
  // A page address that does not parse drops the message without a console error.
  if (!page) return;
  PageRequest& request = envelope->request;
  request.page_address = std::move(*page);

  // The callback and error ids are copied here, before request is moved into check_admitted.
  auto respond = [reply = std::move(reply), callback = request.callback, error = request.error](Answer answer) {
    reply(bridge::callback_script(answer, callback, error));
  };
  // The key before the payload: a request that is not genuine never has it built.
  std::optional<OriginClass> origin_class = admit_request(env, request);
  if (!origin_class) return;
  // The payload is charged to the budget while the text's hold is still kept, so during the parse
  // both are charged; the text's hold goes right after.
  auto payload = read_fallback_payload(*envelope, &env.budget);
  text_held.release();
  // The key has matched by now, so a payload error reaches the page's error callback, not the
  // console.
  if (!payload) return respond(Answer::reject_message(std::move(payload.error())));
  request.body.emplace<Json>(std::move(*payload));
  check_admitted(env, *webview, std::move(request), *origin_class, std::move(respond));
}

}  // namespace norva::check
