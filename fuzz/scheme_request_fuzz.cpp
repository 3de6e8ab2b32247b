// Fuzzes a request over the custom scheme. Input: the line
// "<method> <web-view label> <request URI>", then "name: value" header lines
// up to an empty line, then the body. A header line "@body: late",
// "@body: too-large" or "@body: unread" is no header: it has the body
// arrive after the check returned, or fail as too large or unreadable.
//
// Whatever the input, the request gets exactly one answer, except that one
// with a wrong bridge key gets none and leaves one line on standard error;
// the answer has the form its road asks for, and no bridge key shows in it
// or in the log.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_environment.hpp"
#include "mutate.hpp"
#include "oracle.hpp"
#include "stderr_capture.hpp"

namespace {

using fuzz::require;

// The name under which a page sends the bridge key; is_key_header matches it in any ASCII case, so
// the lower-case name in the mutator's header table also counts as a key header.
constexpr std::string_view kKeyHeader = "Norva-Invoke-Key";

// The order of these four matters: write_input indexes its word table by the enumerator's value
// and mutated_input casts random() % 4 back, so adding or reordering values has to change both.
enum class Delivery { AtOnce, Late, TooLarge, Unread };

// method, label, uri and body are views into the fuzzer's input buffer, so a Request is good only
// while that buffer stays unchanged.
struct Request {
  std::string_view method, label, uri;
  norva::Headers headers;
  std::string_view body;
  Delivery delivery = Delivery::AtOnce;
};

// A pseudo-header. read_input takes it out of the headers, and write_input puts it back first,
// only when delivery is not AtOnce. A value other than the three words reads as AtOnce.
constexpr std::string_view kDeliveryHeader = "@body";

struct Outcome {
  std::vector<norva::HttpResponse> responses;
  std::string log;
};

// Returns what comes before the first `end` and removes it and the separator from `in`. Without a
// separator it returns all of `in` and leaves it empty. For example, "POST main x" with ' ' gives
// "POST" and leaves "main x".
std::string_view take_until(std::string_view& in, char end) {
  std::size_t at = in.find(end);
  std::string_view part = in.substr(0, at);
  in.remove_prefix(at == std::string_view::npos ? in.size() : at + 1);
  return part;
}

// Never fails. The first line splits at its first two spaces and the URI keeps the rest, spaces
// included, so "POST" alone gives an empty label and URI. A header line without ':' becomes a name
// with an empty value. Everything after the first empty line is the body, whatever it looks like.
Request read_input(std::string_view in) {
  Request r;
  std::string_view line = take_until(in, '\n');
  r.method = take_until(line, ' ');
  r.label = take_until(line, ' ');
  r.uri = line;
  while (!in.empty()) {
    std::string_view header = take_until(in, '\n');
    if (header.empty()) break;
    std::string_view name = take_until(header, ':');
    if (header.starts_with(' ')) header.remove_prefix(1);
    // A later "@body" line overrides an earlier one.
    if (name == kDeliveryHeader) {
      r.delivery = header == "late"        ? Delivery::Late
                   : header == "too-large" ? Delivery::TooLarge
                   : header == "unread"    ? Delivery::Unread
                                           : Delivery::AtOnce;
      continue;
    }
    // Repeated names stay, in input order; the oracle's header lookup reads only the first.
    r.headers.emplace_back(name, header);
  }
  r.body = in;
  return r;
}

// Same length, then an ASCII case-blind compare: the name in capitals counts, but the name with a
// trailing space does not.
bool is_key_header(std::string_view name) {
  return name.size() == kKeyHeader.size() && ::strncasecmp(name.data(), kKeyHeader.data(), name.size()) == 0;
}

// Every value under a key header, in input order and with repeats; empty when the page sent none.
std::vector<std::string_view> keys_sent(const Request& r) {
  std::vector<std::string_view> keys;
  for (const auto& [name, value] : r.headers) {
    if (is_key_header(name)) keys.push_back(value);
  }
  return keys;
}

// Everything of the input that an answer may give back, the keys excepted.
std::vector<std::string> echoable(const Request& r) {
  // The URI goes in both raw and percent-decoded, since either form may come back in an answer.
  std::vector<std::string> parts{std::string(r.method), std::string(r.label), std::string(r.uri),
                                 fuzz::percent_decode(r.uri), std::string(r.body)};
  for (const auto& [name, value] : r.headers) {
    parts.push_back(name);
    // A key header's name may come back but its value may not, so a key is exempt only when it
    // also appears in some other part.
    if (!is_key_header(name)) parts.push_back(value);
  }
  return parts;
}

// Built once, on the first input, and reused: each run starts with environment.clear(), and the
// constructor fixes mismatch_line.
struct Target {
  fuzz::Environment environment;
  // Members initialize in declaration order, so environment exists before env copies from it;
  // declaring env first would read an unbuilt environment.
  norva::check::CheckEnvironment env = environment.env();
  std::string mismatch_line;

  // Fakes the body and runs the scheme check with standard error captured. A late body is
  // delivered after the check returned. Then come the rules every input must keep, and the answers
  // and log are handed back.
  Outcome run(const Request& r) {
    environment.clear();
    int reads = 0;
    std::function<void()> later;
    norva::BodySource body = [&](std::size_t limit, norva::BodySink sink) {
      ++reads;
      // The limit is checked against the whole body before any piece: with a limit of 10, an
      // 11-byte body ends as TooLarge with nothing delivered.
      if (r.delivery == Delivery::TooLarge || r.body.size() > limit) {
        return sink.end(norva::BodyError{norva::BodyFailure::TooLarge, {}});
      }
      if (r.delivery == Delivery::Unread) {
        return sink.end(norva::BodyError{norva::BodyFailure::ReadFailed, "connection closed"});
      }
      // A body there at once comes in the engine reader's pieces of 64 KiB, on
      // this thread, as in the program; a later one in small pieces.
      auto deliver = [&r, sink = std::move(sink)](std::size_t step) {
        // A 7-byte body in steps of 3 arrives as 3, 3 and 1 bytes, then end; an empty body gets
        // only end. Once piece returns false, delivery stops and end is not called.
        for (std::size_t at = 0; at < r.body.size(); at += step) {
          std::size_t n = std::min(step, r.body.size() - at);
          if (!sink.piece({reinterpret_cast<const std::uint8_t*>(r.body.data()) + at, n})) return;
        }
        sink.end(std::nullopt);
      };
      // 64 << 10 is 65536 bytes, handed over inside the call, so the check has the whole body
      // before it returns.
      if (r.delivery == Delivery::AtOnce) return deliver(std::size_t{64} << 10);
      // Held until the check returned, then given in 3-byte pieces. The reference captures stay
      // valid because `later` runs before run returns.
      later = [deliver = std::move(deliver)] { deliver(3); };
    };
    fuzz::StderrCapture capture;
    norva::check::check_scheme_request(env, r.label, r.method, r.uri, r.headers, body, environment.responder());
    // An answer already there when a late body arrives was given without its body.
    bool answered_early = false;
    if (later) {
      answered_early = !environment.responses.empty();
      later();
      later = nullptr;  // the engine's reader lets go of the sink once the body ended
    }
    // Finished before any require, because fail writes its reason to standard error and must not
    // write it into the capture.
    std::string log = capture.finish();
    require(!answered_early, "no answer before the body arrived");
    require(reads <= 1, "a body is read once");
    require(environment.budget.held() == 0, "all a request held is given back once it is answered",
            std::to_string(environment.budget.held()));
    require(environment.evaluated.empty(), "a request over the custom scheme is answered over it, by no script");
    if (reads > 0) {
      bool right_key = false;
      // One right key among wrong ones is enough.
      for (std::string_view key : keys_sent(r)) right_key = right_key || key == fuzz::kKey;
      require(right_key, "a body is read only once the bridge key matched");
    }
    return {std::move(environment.responses), std::move(log)};
  }

  // The road is open at both ends: a request with the key is answered, one
  // without it leaves a line, which the leak rule then reads as neutral.
  Target() {
    // A request that must be answered. Both runs below also pass run's own rules, so an
    // environment that broke them stops the fuzzer before the first input.
    std::string right = "POST main ipc://localhost/version\nContent-Type: application/json\nNorva-Invoke-Key: " +
                        std::string(fuzz::kKey) +
                        "\nOrigin: https://app.quillmarsh.team\nNorva-Callback: 1\nNorva-Error: 2\n\n{}";
    Outcome answered = run(read_input(right));
    // Without this, a target that answered nothing would pass most rules on every input.
    require(answered.responses.size() == 1 && answered.log.empty(), "the environment answers a request");

    std::string wrong = right;
    wrong.replace(wrong.find(fuzz::kKey), fuzz::kKey.size(), "not-the-bridge-key!!");
    Outcome dropped = run(read_input(wrong));
    require(dropped.responses.empty() && fuzz::one_line(dropped.log), "the environment drops a wrong key",
            dropped.log);
    mismatch_line = dropped.log;
    // If the line held either key, sent_key_absent's exemption for that line could hide a real
    // leak.
    require(!fuzz::contains(mismatch_line, fuzz::kKey) && !fuzz::contains(mismatch_line, "not-the-bridge-key!!"),
            "the wrong-key line names no key", mismatch_line);
  }
};

void require_cors(const norva::HttpResponse& a) {
  require(fuzz::has_header(a.headers, "access-control-allow-origin", "*") &&
              fuzz::has_header(a.headers, "access-control-expose-headers", "Norva-Response"),
          "every answer of the custom scheme carries the two CORS headers");
}

// Requires exactly one answer and no log, with exact status and body. The content type must be
// exactly "text/plain", so "text/plain; charset=utf-8" fails. The detail shows the body seen.
void require_text(const Outcome& o, int status, std::string_view body, std::string_view rule) {
  require(o.responses.size() == 1 && o.log.empty(), rule);
  const norva::HttpResponse& a = o.responses.front();
  require(a.status == status && a.body == body && fuzz::has_header(a.headers, "content-type", "text/plain"), rule,
          a.body);
  require_cors(a);
}

// The leak rules apply to every input first. Then the method, the label and the keys decide, in
// that order, which single form the answer must have, returning at the first that applies.
void check(const Request& r, const Outcome& o, std::string_view mismatch_line) {
  require(o.responses.size() <= 1, "a request is answered at most once");

  fuzz::KeyWatch watch(echoable(r), mismatch_line);
  for (const norva::HttpResponse& a : o.responses) {
    for (const auto& [name, value] : a.headers) watch.bridge_key_absent(fuzz::kKey, name + ": " + value, "a header");
    watch.bridge_key_absent(fuzz::kKey, a.body, "an answer");
  }
  watch.bridge_key_absent(fuzz::kKey, o.log, "standard error");
  std::vector<std::string_view> keys = keys_sent(r);
  // Every sent key, wrong ones included, must stay out of the log unless the input carries it
  // elsewhere or it is part of the mismatch line.
  for (std::string_view key : keys) watch.sent_key_absent(key, o.log);

  // Checked before the label and the key, so OPTIONS must be answered whatever those are.
  if (r.method == "OPTIONS") {
    require(o.responses.size() == 1 && o.log.empty(), "OPTIONS is answered");
    const norva::HttpResponse& a = o.responses.front();
    require(a.status == 200 && a.body.empty() && fuzz::has_header(a.headers, "access-control-allow-headers", "*") &&
                fuzz::header(a.headers, "content-type") == nullptr,
            "OPTIONS gets 200, an empty body, any header allowed and no content type");
    require_cors(a);
    return;
  }
  // The compare is case-sensitive, so "post" and the empty method land here too.
  if (r.method != "POST") {
    require_text(o, 405, "only POST and OPTIONS are allowed", "a method other than POST and OPTIONS gets 405");
    return;
  }
  // An exact compare, so "Main" or an empty label gets 500.
  if (r.label != fuzz::kWebView) {
    require_text(o, 500, "failed to acquire webview reference", "a label that names no web view gets 500");
    return;
  }

  // True when some sent key is right (right = true) or some is wrong (right = false); with no key
  // sent, both are false.
  auto sent = [&keys](bool right) {
    for (std::string_view key : keys) {
      if ((key == fuzz::kKey) == right) return true;
    }
    return false;
  };
  // Traced with no key header: an unanswered request fails sent(false) and a 200 fails sent(true),
  // so only a 500 text answer passes.
  if (o.responses.empty()) {
    require(fuzz::one_line(o.log), "a request left unanswered writes one line to standard error", o.log);
    require(sent(false), "only a wrong bridge key goes unanswered");
    return;
  }
  require(o.log.empty(), "an answered request writes nothing to standard error", o.log);
  const norva::HttpResponse& a = o.responses.front();
  require_cors(a);
  // The 500 body is not compared, and this branch skips the key checks below.
  if (a.status == 500) {
    require(fuzz::has_header(a.headers, "content-type", "text/plain"), "an unreadable request gets a text message");
    return;
  }
  require(a.status == 200, "a checked request is answered with status 200", std::to_string(a.status));
  require(sent(true), "a wrong bridge key is never answered as a checked request");
  require(fuzz::has_header(a.headers, "Norva-Response", "error"), "every command is refused in this program");
  require(fuzz::has_header(a.headers, "content-type", "application/json"), "a refusal is JSON");
  require(fuzz::json_string(a.body).has_value(), "a refusal carries its message as a JSON string", a.body);
}

}  // namespace

// Half the mutations change one part of the request (the method, the
// label, the URI, one header or the body) and write the request again.
namespace {

// The inverse of read_input for what the format can hold; a header name with ':' or a value with a
// newline re-reads differently.
std::string write_input(std::string_view method, std::string_view label, std::string_view uri,
                        const norva::Headers& headers, std::string_view body, Delivery delivery) {
  static constexpr std::string_view kDeliveries[] = {"", "late", "too-large", "unread"};
  std::string out = std::string(method) + " " + std::string(label) + " " + std::string(uri) + "\n";
  if (delivery != Delivery::AtOnce) {
    out += std::string(kDeliveryHeader) + ": " + std::string(kDeliveries[static_cast<int>(delivery)]) + "\n";
  }
  for (const auto& [name, value] : headers) out += name + ": " + value + "\n";
  out += "\n";
  out += body;
  return out;
}

// Copies every part into owned strings first, since r views the buffer that the custom mutator
// overwrites.
std::string mutated_input(const Request& r, std::minstd_rand& random) {
  static constexpr std::string_view kMethods[] = {"POST", "OPTIONS", "GET", "post", "PUT", ""};
  static constexpr std::string_view kLabels[] = {"main", "settings", "Main", ""};
  static const norva::Headers kHeaders = {
      {"Norva-Channel-Id", "7"},       {"Content-Type", "application/octet-stream"}, {"Content-Type", "text/plain"},
      {"Origin", "norva://localhost"}, {"Origin", "https://other.example"},          {"Norva-Callback", "+4294967295"},
      {"norva-invoke-key", std::string(fuzz::kKey)},
  };
  std::string method(r.method), label(r.label), uri(r.uri), body(r.body);
  norva::Headers headers = r.headers;
  Delivery delivery = r.delivery;
  // Of seven cases, one changes the delivery, one each the method, label, URI and body, and two (4
  // and 5) a header.
  switch (random() % 7) {
    case 6:
      delivery = static_cast<Delivery>(random() % 4);
      break;
    case 0:
      method = random() % 2 ? kMethods[random() % std::size(kMethods)] : fuzz::mutate_text(method, random);
      break;
    case 1:
      label = random() % 2 ? kLabels[random() % std::size(kLabels)] : fuzz::mutate_text(label, random);
      break;
    case 2:
      uri = fuzz::mutate_text(uri, random);
      break;
    case 3:
      body = fuzz::mutate_text(body, random);
      break;
    default: {
      // With no headers only insertion is possible, at index 0. Otherwise, at a random index, a
      // header is inserted before it, removed, or has its name (1 in 5) or value (2 in 5) mutated.
      std::size_t at = headers.empty() ? 0 : random() % headers.size();
      switch (headers.empty() ? 0 : random() % 5) {
        case 0:
          headers.insert(headers.begin() + static_cast<std::ptrdiff_t>(at), kHeaders[random() % kHeaders.size()]);
          break;
        case 1:
          headers.erase(headers.begin() + static_cast<std::ptrdiff_t>(at));
          break;
        case 2:
          headers[at].first = fuzz::mutate_text(headers[at].first, random);
          break;
        default:
          headers[at].second = fuzz::mutate_text(headers[at].second, random);
          break;
      }
    }
  }
  return write_input(method, label, uri, headers, body, delivery);
}

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size, std::size_t max_size,
                                               unsigned int seed) {
  std::minstd_rand random(seed);
  // Half the calls, chosen by the seed, are plain byte mutations. A rewrite longer than max_size
  // also falls back to them.
  if (random() % 2 == 0) return LLVMFuzzerMutate(data, size, max_size);
  std::string out = mutated_input(read_input(std::string_view(reinterpret_cast<const char*>(data), size)), random);
  if (out.size() > max_size) return LLVMFuzzerMutate(data, size, max_size);
  std::copy(out.begin(), out.end(), data);
  return out.size();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The static Target runs its self-check on the first input and aborts there if the environment
  // misbehaves.
  static Target target;
  Request request = read_input(std::string_view(reinterpret_cast<const char*>(data), size));
  Outcome outcome = target.run(request);
  check(request, outcome, target.mismatch_line);
  return 0;
}
