#pragma once
// The check's environment as the program has it: empty grant tables, no
// registered scheme, the default application handler, one web view "main"
// in the window "main", and a channel group that declines, so every road of
// the check is open to the fuzzer. Every answer is kept for the oracles.

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "norva/check/check.hpp"

namespace fuzz {

// The seeds carry this key, so mutated inputs reach past the key check.
inline constexpr std::string_view kKey = "0123456789abcdefghij";
// The one web view; any other label names none.
inline constexpr std::string_view kWebView = "main";
inline constexpr std::string_view kChannelGroup = "__NORVA_CHANNEL__";
// Low enough that inputs reach it, so the road of a request too large is
// fuzzed as well; high enough for a text that nests past the depth limit
// many times over (the targets take inputs of up to 256 KiB).
inline constexpr std::size_t kRequestLimit = 200'000;
// Small enough that a text well within the request limit can pass it once
// parsed, so the budget's refusal is fuzzed too.
inline constexpr std::size_t kBudgetBytes = std::size_t{1} << 20;

struct Environment {
  norva::MemoryBudget budget{kBudgetBytes};
  norva::Url base = *norva::Url::parse("https://app.quillmarsh.team/");
  std::mutex schemes_mutex, authority_mutex;
  std::vector<std::string> schemes;
  norva::AccessAuthority authority;

  std::vector<norva::HttpResponse> responses;  // answers over the custom scheme
  std::vector<std::string> scripts;            // scripts run through a fallback message's reply
  // Scripts run in the web view's main frame, not in the frame that sent a
  // message: no answer of the check goes there.
  std::vector<std::string> evaluated;

  norva::check::CheckEnvironment env() {
    return {
        .bridge_key = kKey,
        .base_address = base,
        .app_schemes = {schemes_mutex, schemes},
        .authority = {authority_mutex, authority},
        .dispatch = [](std::string_view group, norva::Invocation&) {
          return group == kChannelGroup ? norva::DispatchResult::Declined : norva::DispatchResult::NoGroup;
        },
        .find_webview = [this](std::string_view label) -> std::optional<norva::check::WebViewHandle> {
          if (label != kWebView) return std::nullopt;
          return norva::check::WebViewHandle{std::string(kWebView), [] { return std::string("main"); },
                                             [this](std::string script) { evaluated.push_back(std::move(script)); }};
        },
        .request_limit = kRequestLimit,
        .budget = budget,
    };
  }

  norva::check::ScriptResponder script_responder() {
    return [this](std::string script) { scripts.push_back(std::move(script)); };
  }

  norva::check::HttpResponder responder() {
    return [this](norva::HttpResponse response) { responses.push_back(std::move(response)); };
  }

  void clear() {
    responses.clear();
    scripts.clear();
    evaluated.clear();
  }
};

}  // namespace fuzz
