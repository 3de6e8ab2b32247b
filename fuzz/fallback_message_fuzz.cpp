// Fuzzes a fallback message. Input: the web-view label on the first line,
// the address of the page that sent it on the second, then the message text.
//
// Whatever the input, a message for a web view that exists gets exactly one
// script in its page: "console.error" when the text is no envelope, else its
// answer through runCallback; only a wrong bridge key leaves the page
// nothing and one line on standard error. A message for no web view is
// dropped in silence. No bridge key shows in a script or in the log.

#include <algorithm>
#include <pthread.h>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json.hpp>

#include "fuzz_environment.hpp"
#include "mutate.hpp"
#include "norva/bridge/template.hpp"
#include "norva/check/check.hpp"
#include "norva/ipc/json_body.hpp"
#include "norva/ipc/json_scan.hpp"
#include "norva/ipc/limits.hpp"
#include "oracle.hpp"
#include "stderr_capture.hpp"

namespace {

using fuzz::require;
using Json = boost::json::value;
using norva::bridge::json_text;

constexpr std::string_view kKeyMember = "__NORVA_INVOKE_KEY__";
constexpr std::string_view kRunCallback = "window.__NORVA_INTERNALS__.runCallback(";
constexpr std::string_view kConsoleError = "console.error(";

// Page addresses as the engine gives them, and whether each is the
// application's own. A message from any other address may go unanswered:
// one that is no URL may be dropped, and the target does not judge URLs.
struct Page {
  std::string_view address;
  bool local;
};
constexpr Page kPages[] = {
    {"https://app.quillmarsh.team/", true},
    {"https://app.quillmarsh.team/page?x=1#top", true},
    {"norva://localhost/", true},
    {"https://other.example/", false},
    {"http://app.quillmarsh.team/", false},
    {"https://app.quillmarsh.team:8443/", false},
    {"https://sub.app.quillmarsh.team/frame", false},
    {"norva://127.0.0.1/", false},
    {"about:blank", false},
};

const Page* known_page(std::string_view address) {
  for (const Page& page : kPages) {
    if (page.address == address) return &page;
  }
  return nullptr;
}

struct Message {
  std::string_view label, page, text;
};

std::string_view take_line(std::string_view& in) {
  std::size_t end = in.find('\n');
  std::string_view line = in.substr(0, end);
  in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
  return line;
}

Message read_input(std::string_view in) {
  Message m;
  m.label = take_line(in);
  m.page = take_line(in);
  m.text = in;
  return m;
}

// The envelope as the page's transport script writes it, judged apart from
// the check's own reader. Only texts whose reading the bridge's format
// settles are Envelope or NotEnvelope; the rest may go either way.
enum class Reading { Envelope, NotEnvelope, Unsettled };

struct Judged {
  Reading reading = Reading::NotEnvelope;
  std::size_t payload_depth = 0;  // containers nested in the payload, at the deepest
  std::optional<std::string> rest;  // the parsed text without its key member, as the bridge writes it
  std::string command;
  std::optional<std::uint32_t> error;
  std::optional<std::string> key;
};

enum class Id { Valid, Invalid, Unsettled };

Id judge_id(const boost::json::object& envelope, const char* name, std::optional<std::uint32_t>* out) {
  const Json* it = envelope.if_contains(name);
  if (!it || !it->is_number()) return Id::Invalid;
  // The transport never writes 1e2, 1.0 or -0; the judge's parser reads
  // every integer that fits as signed, so a zero is unsettled too.
  if (it->is_double() || (it->is_int64() && it->get_int64() == 0)) return Id::Unsettled;
  const bool fits = (it->is_int64() && it->get_int64() > 0 && it->get_int64() <= std::numeric_limits<std::uint32_t>::max()) ||
                    (it->is_uint64() && it->get_uint64() <= std::numeric_limits<std::uint32_t>::max());
  if (!fits) return Id::Invalid;
  if (out) *out = static_cast<std::uint32_t>(it->to_number<std::uint64_t>());
  return Id::Valid;
}

bool plain_options(const boost::json::object& envelope) {
  const Json* options = envelope.if_contains("options");
  if (!options) return true;
  if (!options->is_object()) return false;
  const Json* headers = options->get_object().if_contains("headers");
  if (!headers) return true;
  if (!headers->is_object()) return false;
  for (const auto& member : headers->get_object()) {
    if (!member.value().is_string()) return false;
  }
  return true;
}

// Boost's own reader, which recurses once per level: as deep as the caller's stack allows.
std::optional<Json> parse(std::string_view text, std::size_t max_depth = norva::kMaxJsonDepth + 1) {
  boost::json::parse_options options;
  options.max_depth = max_depth;
  boost::system::error_code ec;
  Json value = boost::json::parse(boost::json::string_view(text.data(), text.size()), ec, {}, options);
  if (ec) return std::nullopt;
  return value;
}

std::size_t depth_of(const Json& value) {
  std::size_t deepest = 0;
  if (const boost::json::array* a = value.if_array()) {
    for (const Json& child : *a) deepest = std::max(deepest, depth_of(child));
    return deepest + 1;
  }
  if (const boost::json::object* o = value.if_object()) {
    for (const auto& member : *o) deepest = std::max(deepest, depth_of(member.value()));
    return deepest + 1;
  }
  return 0;
}

// Runs fn on a thread of a stack deep enough for the judge to read, walk
// and free any input, however deep it nests.
template <typename Fn>
void on_deep_stack(Fn fn) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, std::size_t{2} << 30);
  pthread_t thread;
  auto run = [](void* f) -> void* {
    (*static_cast<Fn*>(f))();
    return nullptr;
  };
  require(pthread_create(&thread, &attributes, run, &fn) == 0, "the judge's thread starts");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

Judged judge_here(std::string_view text) {
  Judged j;
  // The judge's reader skips no byte order mark and reads no deeper than
  // the limit: such texts may go either way.
  if (text.starts_with("\xEF\xBB\xBF")) {
    j.reading = Reading::Unsettled;
    return j;
  }
  std::optional<Json> parsed = parse(text, std::size_t{1} << 20);
  if (!parsed) return j;
  if (parsed->is_object()) {
    Json rest = *parsed;
    rest.get_object().erase(kKeyMember);
    j.rest = json_text(rest);
  } else {
    j.rest = json_text(*parsed);
  }
  if (!parsed->is_object()) return j;
  const boost::json::object& value = parsed->get_object();
  const Json* cmd = value.if_contains("cmd");
  const Json* key = value.if_contains(kKeyMember);
  if (key && key->is_string()) j.key = std::string(key->get_string());
  if (!cmd || !cmd->is_string() || !j.key) return j;
  j.command = std::string(cmd->get_string());
  Id callback = judge_id(value, "callback", nullptr);
  Id error = judge_id(value, "error", &j.error);
  if (callback == Id::Invalid || error == Id::Invalid) return j;
  if (const Json* payload = value.if_contains("payload")) j.payload_depth = depth_of(*payload);
  bool settled = callback == Id::Valid && error == Id::Valid && value.contains("payload") && plain_options(value);
  j.reading = settled ? Reading::Envelope : Reading::Unsettled;
  return j;
}

// What this program answers to a command: every one is refused, and the
// channel group declines its fetch.
std::string expected_message(std::string_view command, bool local) {
  std::string c(command);
  bool group_command = command.size() >= 7 && command.starts_with("plugin:");
  if (command == "plugin:__NORVA_CHANNEL__|fetch") return "Command fetch not found";
  if (!group_command && local) return "Command " + c + " not found";
  return "Command " + c + " not allowed by ACL";
}

// Everything of the input that a script may give back, the key excepted.
std::vector<std::string> echoable(const Message& m, const Judged& j) {
  std::vector<std::string> parts{std::string(m.label), std::string(m.page)};
  std::string text(m.text);
  if (j.key) {
    std::string member = "\"" + std::string(kKeyMember) + "\":" + json_text(std::string_view(*j.key));
    for (std::size_t at; (at = text.find(member)) != std::string::npos;) text.erase(at, member.size());
  }
  parts.push_back(std::move(text));
  if (j.rest) parts.push_back(*j.rest);
  return parts;
}

// "<prefix><inside>)" gives inside.
std::optional<std::string_view> call_argument(std::string_view script, std::string_view prefix) {
  if (!script.starts_with(prefix) || !script.ends_with(')')) return std::nullopt;
  return script.substr(prefix.size(), script.size() - prefix.size() - 1);
}

struct Callback {
  std::uint32_t id;
  std::string message;
};

std::optional<Callback> reject_of(std::string_view script) {
  auto inside = call_argument(script, kRunCallback);
  if (!inside) return std::nullopt;
  std::size_t comma = inside->find(", ");
  if (comma == std::string_view::npos || comma == 0 || comma > 10) return std::nullopt;
  std::uint64_t id = 0;
  for (char c : inside->substr(0, comma)) {
    if (c < '0' || c > '9') return std::nullopt;
    id = id * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (id > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  auto message = fuzz::json_string(inside->substr(comma + 2));
  if (!message) return std::nullopt;
  return Callback{static_cast<std::uint32_t>(id), std::move(*message)};
}

bool is_console_error(std::string_view script) {
  auto inside = call_argument(script, kConsoleError);
  return inside && fuzz::json_string(*inside).has_value();
}

struct Outcome {
  std::vector<std::string> scripts;
  std::string log;
};

struct Target {
  fuzz::Environment environment;
  norva::check::CheckEnvironment env = environment.env();
  std::string mismatch_line;

  Outcome run(const Message& m) {
    environment.clear();
    fuzz::StderrCapture capture;
    norva::check::check_fallback_message(env, m.label, m.text, m.page, environment.script_responder());
    std::string log = capture.finish();
    require(environment.evaluated.empty(), "an answer goes to the frame that sent the message, not the main frame",
            environment.evaluated.empty() ? "" : environment.evaluated.front());
    require(environment.budget.held() == 0, "all a message held is given back once it is answered",
            std::to_string(environment.budget.held()));
    return {std::move(environment.scripts), std::move(log)};
  }

  // The road is open at both ends: a message with the key is answered, one
  // without it leaves a line, which the leak rule then reads as neutral.
  Target() {
    std::string right = "main\nhttps://app.quillmarsh.team/\n"
                        R"({"cmd":"version","callback":1,"error":2,"payload":{},"__NORVA_INVOKE_KEY__":")" +
                        std::string(fuzz::kKey) + "\"}";
    Outcome answered = run(read_input(right));
    require(answered.scripts.size() == 1 && answered.log.empty(), "the environment answers a message");

    std::string wrong = right;
    wrong.replace(wrong.find(fuzz::kKey), fuzz::kKey.size(), "not-the-bridge-key!!");
    Outcome dropped = run(read_input(wrong));
    require(dropped.scripts.empty() && fuzz::one_line(dropped.log), "the environment drops a wrong key",
            dropped.log);
    mismatch_line = dropped.log;
    require(!fuzz::contains(mismatch_line, fuzz::kKey) && !fuzz::contains(mismatch_line, "not-the-bridge-key!!"),
            "the wrong-key line names no key", mismatch_line);
  }
};

// The two readers of a fallback message agree: the first pass accepts a
// text within the depth limit exactly when the builder of the second does,
// and a deeper one the builder refuses as too deep, as it refuses a text
// that nests too deep before it shows it is no JSON.
void check_readers_agree(std::string_view text) {
  auto scanned = norva::check_json_text(text);
  auto built = norva::parse_json_body(text, {.empty_is_object = false});
  const bool too_deep = !built && built.error() == norva::json_too_deep_message();
  if (scanned && norva::json_depth(*scanned) > norva::kMaxJsonDepth) {
    require(too_deep, "the builder refuses a text deeper than the limit as too deep", text);
    return;
  }
  if (too_deep) {
    require(!scanned, "a text the builder finds too deep is deeper than the limit, or no JSON", text);
    return;
  }
  require(scanned.has_value() == built.has_value(), "the first pass accepts what the builder accepts", text);
  if (scanned && built->is_string()) {
    require(norva::json_string_text(*scanned) == std::string_view(built->get_string()),
            "the first pass reads a string as the builder does", text);
  }
}

void check(const Message& m, const Outcome& o, std::string_view mismatch_line) {
  require(o.scripts.size() <= 1, "a message is answered at most once");
  check_readers_agree(m.text);

  Judged j;
  // Few containers opened in all: no deeper than this thread's stack holds.
  if (std::count_if(m.text.begin(), m.text.end(), [](char c) { return c == '[' || c == '{'; }) < 5000) {
    j = judge_here(m.text);
  } else {
    on_deep_stack([&] { j = judge_here(m.text); });
  }
  fuzz::KeyWatch watch(echoable(m, j), mismatch_line);
  for (const std::string& script : o.scripts) watch.bridge_key_absent(fuzz::kKey, script, "a script");
  watch.bridge_key_absent(fuzz::kKey, o.log, "standard error");
  if (j.key) watch.sent_key_absent(*j.key, o.log);

  if (m.label != fuzz::kWebView) {
    require(o.scripts.empty() && o.log.empty(), "a message for no web view is dropped in silence", o.log);
    return;
  }
  if (m.text.size() > fuzz::kRequestLimit) {
    require(o.scripts.size() == 1 && is_console_error(o.scripts.front()) && o.log.empty(),
            "a text above the request limit gets console.error with a JSON string");
    return;
  }
  if (j.reading == Reading::NotEnvelope) {
    require(o.scripts.size() == 1 && is_console_error(o.scripts.front()) && o.log.empty(),
            "a text that is no envelope gets console.error with a JSON string", m.text);
    return;
  }
  const Page* page = known_page(m.page);
  if (o.scripts.empty()) {
    if (!page && o.log.empty()) return;  // dropped for its address
    require(fuzz::one_line(o.log), "a message left unanswered writes one line to standard error", o.log);
    require(j.key != fuzz::kKey, "only a wrong bridge key goes unanswered");
    return;
  }
  require(o.log.empty(), "an answered message writes nothing to standard error", o.log);
  const std::string& script = o.scripts.front();
  if (is_console_error(script)) {
    require(j.reading == Reading::Unsettled, "an envelope is read, not reported unreadable", script);
    return;
  }
  std::optional<Callback> reject = reject_of(script);
  require(reject.has_value(), "an answer runs a callback with a JSON string: every command is refused", script);
  require(j.key == fuzz::kKey, "a wrong bridge key is never answered");
  if (j.error) require(reject->id == *j.error, "a refusal goes to the error callback", script);
  if (reject->message == norva::json_too_deep_message()) {
    require(j.payload_depth > norva::kMaxJsonDepth, "a payload refused as too deep nests past the limit", m.text);
    return;
  }
  require(j.payload_depth <= norva::kMaxJsonDepth, "a payload deeper than the limit is refused as such", script);
  if (reject->message == norva::over_budget_message(fuzz::kBudgetBytes)) return;
  if (j.reading == Reading::Envelope && page) {
    require(reject->message == expected_message(j.command, page->local), "the refusal's message", script);
  }
}

}  // namespace

// Half the mutations keep the envelope well-formed: one member (or the
// page) is replaced by a mutation of itself and the envelope written again.
namespace {

// A member's new value as JSON text, or none to remove it.
std::optional<std::string> mutate_value(const Json& value, std::minstd_rand& random) {
  static const Json kIds[] = {0, 1, 4294967295u, 4294967296u, -1, 1.5, 1e2, "1", nullptr};
  switch (random() % 6) {
    case 0:
    case 1:
      if (value.is_string()) return json_text(fuzz::mutate_text(std::string(value.get_string()), random));
      return json_text(fuzz::mutate_text(json_text(value), random));
    case 2:
      return json_text(kIds[random() % std::size(kIds)]);
    case 3:
      return json_text(Json{{"headers", {{"Norva-Channel-Id", std::to_string(random())}}}});
    case 4: {
      // Nested around the limit, or far past it.
      static constexpr std::size_t kDepths[] = {norva::kMaxJsonDepth - 1, norva::kMaxJsonDepth,
                                                norva::kMaxJsonDepth + 1, 50'000};
      std::size_t depth = kDepths[random() % std::size(kDepths)];
      return std::string(depth, '[') + json_text(value) + std::string(depth, ']');
    }
    default:
      if (auto parsed = parse(fuzz::mutate_text(json_text(value), random))) return json_text(*parsed);
      return std::nullopt;
  }
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  Message m = read_input(std::string_view(reinterpret_cast<const char*>(data), size));
  std::optional<Json> envelope = parse(m.text);
  if (random() % 2 == 0 || !envelope || !envelope->is_object()) return LLVMFuzzerMutate(data, size, max_size);
  boost::json::object& members = envelope->get_object();

  std::string label(m.label), page(m.page);
  // The command picks the road through the check, so it changes most.
  static const char* const kMembers[] = {"cmd",     "cmd",     "cmd", "callback", "error",
                                         "payload", "options", "__NORVA_INVOKE_KEY__"};
  std::size_t pick = random() % (std::size(kMembers) + 1);
  std::string text;
  if (pick == std::size(kMembers)) {
    page = kPages[random() % std::size(kPages)].address;
    if (random() % 4 == 0) label = random() % 2 ? "main" : "settings";
    text = json_text(*envelope);
  } else {
    const Json* member = members.if_contains(kMembers[pick]);
    std::optional<std::string> mutated = mutate_value(member ? *member : Json(), random);
    members.erase(kMembers[pick]);
    text = json_text(*envelope);
    if (mutated) {
      // The member written in as text: a value nested past the limit is no
      // value the writer walks.
      text.insert(text.size() - 1, std::string(members.empty() ? "" : ",") + json_text(kMembers[pick]) + ":" + *mutated);
    }
  }
  std::string out = label + "\n" + page + "\n" + text;
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::copy(out.begin(), out.end(), data);
  return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Target target;
  Message message = read_input(std::string_view(reinterpret_cast<const char*>(data), size));
  Outcome outcome = target.run(message);
  check(message, outcome, target.mismatch_line);
  return 0;
}
