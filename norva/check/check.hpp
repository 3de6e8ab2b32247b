#pragma once
// The page request check: what the shell does with every request a page
// sends through its script bridge, over the custom scheme or as a fallback
// message. The request is read into a PageRequest, its page classified, its
// bridge key compared, its command resolved against the grant tables and
// gated, then handed to a command group or the application's handler and
// answered once.
//
// Locks, in the order taken: the application's scheme list (classification
// only), the authority (resolution, with the window label read inside), the
// group store (inside `dispatch`, while the group runs), the answer slot.
// Neither of the first two is held while a group or handler runs.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norva/acl/authority.hpp"
#include "norva/groups/command_group.hpp"
#include "norva/check/origin.hpp"
#include "norva/ipc/answer_slot.hpp"
#include "norva/ipc/body_source.hpp"
#include "norva/ipc/budget.hpp"
#include "norva/ipc/limits.hpp"
#include "norva/ipc/message.hpp"
#include "norva/ipc/page_request.hpp"

namespace norva::check {

// A web view as the check needs it.
struct WebViewHandle {
  std::string label;
  // The label of the window that holds the web view, read under that
  // window's own lock.
  std::function<std::string()> window_label;
  // Evaluates a script in the page's main frame. Answers may come from a
  // command on another thread, so this must be callable from any thread.
  std::function<void(std::string script)> evaluate;
};

// A value the check reads under the lock that guards it.
template <class T>
struct Guarded {
  std::mutex& mutex;
  const T& value;
};

// Hands the request to the first registered group of that name, holding the
// group store's lock while the group runs.
using GroupDispatch = std::function<DispatchResult(std::string_view group, Invocation&)>;
// Takes a command without the group prefix (true) or declines it (false).
using AppCommandHandler = std::function<bool(Invocation&)>;
using WebViewLookup = std::function<std::optional<WebViewHandle>(std::string_view label)>;
using HttpResponder = std::function<void(HttpResponse)>;
// Runs a script in the frame that posted a fallback message, and only there.
// Callable from any thread, at most once.
using ScriptResponder = std::function<void(std::string script)>;

inline bool decline_every_command(Invocation&) { return false; }

// What the check reads from the shell's manager. References must outlive
// every check call; answers never reach back into it.
struct CheckEnvironment {
  std::string_view bridge_key;
  const Url& base_address;
  Guarded<std::vector<std::string>> app_schemes;
  Guarded<AccessAuthority> authority;
  GroupDispatch dispatch;
  AppCommandHandler app_commands = decline_every_command;
  WebViewLookup find_webview;
  // The most a scheme request's body or a fallback message's text may hold,
  // in bytes.
  std::size_t request_limit = kMaxRequestBytes;
  // What the requests in flight hold together: a body's bytes while read,
  // a fallback message's text while parsed, and every parsed value while
  // it lives. A request whose charge it refuses fails at that moment.
  MemoryBudget& budget = request_budget();
};

// A request over the custom scheme: OPTIONS and other methods answered at
// once, then the request's head read and its bridge key compared; only a
// request with the right key has its body read, at most request_limit of
// it (more is answered 500), then parsed and checked. Every answer goes
// through respond, at most once, and a wrong bridge key gets none; the body
// may be read after the call returns, so env must outlive the read.
void check_scheme_request(const CheckEnvironment& env, std::string_view webview_label, std::string_view method,
                          std::string_view uri, Headers headers, const BodySource& body,
                          HttpResponder respond);
// The same with a body already in memory.
void check_scheme_request(const CheckEnvironment& env, std::string_view webview_label, std::string_view method,
                          std::string_view uri, Headers headers, std::string_view body,
                          HttpResponder respond);

// A fallback message from the frame whose address is page_address: answered
// by the callback script, run through reply in that frame alone, so an
// answer never reaches the callbacks of another frame. An envelope that
// cannot be read, or a text above the request limit or the budget, is
// reported there with "console.error"; an unknown web view or a page
// address that is no URL drops the message. The payload is built only
// once the key matched; a payload too deep or past the budget fails the
// call through its error callback.
void check_fallback_message(const CheckEnvironment& env, std::string_view webview_label, std::string_view text,
                            std::string_view page_address, ScriptResponder reply);

// The check's first two steps: the page's origin class, then the bridge
// key. A wrong key writes the one standard-error line and gives nothing: the
// request is dropped.
std::optional<OriginClass> admit_request(const CheckEnvironment& env, const PageRequest& request);

// The rest of the check, on a request already admitted.
void check_admitted(const CheckEnvironment& env, const WebViewHandle& webview, PageRequest request,
                    OriginClass origin_class, AnswerSlot::Responder responder);

// The whole check, on a request already read.
void check_request(const CheckEnvironment& env, const WebViewHandle& webview, PageRequest request,
                   AnswerSlot::Responder responder);

}  // namespace norva::check
