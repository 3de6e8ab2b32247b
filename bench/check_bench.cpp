// The page request check on a refused request, the road every page call
// takes in this program, beside its floor: reading the same request alone.

#include <mutex>

#include <benchmark/benchmark.h>

#include "norva/check/check.hpp"
#include "norva/check/scheme_request.hpp"

namespace {

using namespace norva;

// The same key goes into the request's Norva-Invoke-Key header and the environment's bridge_key.
constexpr std::string_view kKey = "0123456789abcdefghij";
constexpr std::string_view kUri = "ipc://localhost/plugin%3Awindow%7Cinternal_toggle_maximize";
constexpr std::string_view kBody = R"({"label":"main","options":{"x":1,"y":[1,2,3]}})";

Headers request_headers() {
  return {{"Content-Type", "application/json"},
          {"Norva-Invoke-Key", std::string(kKey)},
          {"Origin", "https://app.quillmarsh.team"},
          {"Norva-Callback", "3141592653"},
          {"Norva-Error", "2718281828"},
          {"Accept", "*/*"},
          {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15"}};
}

// Times only read_scheme_request on the same URI, headers and body that CheckRefusedRequest uses,
// so the gap between the two results is the work the check adds beyond reading.
void ReadRequestFloor(benchmark::State& state) {
  // Built once before the loop, so building the headers is never timed.
  Headers headers = request_headers();
  for (auto _ : state) {
    auto request = check::read_scheme_request(kUri, headers, kBody);
    benchmark::DoNotOptimize(request);
  }
}
BENCHMARK(ReadRequestFloor);

void CheckRefusedRequest(benchmark::State& state) {
  Headers headers = request_headers();
  Url base = *Url::parse("https://app.quillmarsh.team/");
  std::mutex schemes_mutex, authority_mutex;
  std::vector<std::string> schemes;
  AccessAuthority authority;
  // Empty scheme list and authority, a dispatcher that answers NoGroup for every group, and a
  // finder that yields a web view for any label.
  check::CheckEnvironment env{
      .bridge_key = kKey,
      .base_address = base,
      .app_schemes = {schemes_mutex, schemes},
      .authority = {authority_mutex, authority},
      .dispatch = [](std::string_view, Invocation&) { return DispatchResult::NoGroup; },
      .find_webview = [](std::string_view label) -> std::optional<check::WebViewHandle> {
        // The handle keeps the asked label, reports "main" from its second callable and discards
        // any script given to its third.
        return check::WebViewHandle{std::string(label), [] { return std::string("main"); }, [](std::string) {}};
      },
  };
  benchmark::IterationCount refused = 0;
  for (auto _ : state) {
    // The responder runs inside the timed loop, so its counting is measured too.
    check::check_scheme_request(env, "main", "POST", kUri, headers, kBody, [&refused](HttpResponse response) {
      refused += response.status == 200;
      benchmark::DoNotOptimize(response);
    });
  }
  // Fails the run unless every iteration's answer had status 200.
  if (refused != state.iterations()) state.SkipWithError("a request was not refused");
}
BENCHMARK(CheckRefusedRequest);

}  // namespace
