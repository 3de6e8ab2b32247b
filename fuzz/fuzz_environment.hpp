#pragma once
// The check's environment as the program has it: empty grant tables, no
// registered scheme, the default application handler, one web view "main",
// and a channel group that declines, so every road of the check is open to
// the fuzzer. Counts the answers so a second one to a request stops the run.

#include <cstdlib>
#include <mutex>

#include "norva/check/check.hpp"

namespace fuzz {

// The seeds carry this key, so mutated inputs reach past the key check.
inline constexpr std::string_view kKey = "0123456789abcdefghij";

struct Environment {
  norva::Url base = *norva::Url::parse("https://app.quillmarsh.team/");
  std::mutex schemes_mutex, authority_mutex;
  std::vector<std::string> schemes;
  norva::AccessAuthority authority;
  int answers = 0;

  norva::check::CheckEnvironment env() {
    return {
        .bridge_key = kKey,
        .base_address = base,
        .app_schemes = {schemes_mutex, schemes},
        .authority = {authority_mutex, authority},
        .dispatch = [](std::string_view group, norva::Invocation&) {
          return group == "__NORVA_CHANNEL__" ? norva::DispatchResult::Declined : norva::DispatchResult::NoGroup;
        },
        .find_webview = [this](std::string_view label) -> std::optional<norva::check::WebViewHandle> {
          if (label != "main") return std::nullopt;
          return norva::check::WebViewHandle{"main", [] { return std::string("main"); },
                                             [this](std::string) { ++answers; }};
        },
    };
  }

  // Called once a request is done with.
  void expect_at_most_one_answer() {
    if (answers > 1) std::abort();
    answers = 0;
  }
};

}  // namespace fuzz
