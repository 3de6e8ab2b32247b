// Fuzzes a request over the custom scheme. Input: the request URI on the
// first line, "name: value" header lines up to an empty line, then the body.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_environment.hpp"
#include "norva/check/scheme_request.hpp"

namespace {

std::string_view take_line(std::string_view& in) {
  std::size_t end = in.find('\n');
  std::string_view line = in.substr(0, end);
  in.remove_prefix(end == std::string_view::npos ? in.size() : end + 1);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Environment environment;
  static const norva::check::CheckEnvironment env = environment.env();

  std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string_view uri = take_line(in);
  norva::Headers headers;
  while (!in.empty()) {
    std::string_view line = take_line(in);
    if (line.empty()) break;
    std::size_t colon = line.find(':');
    std::string_view name = line.substr(0, colon);
    std::string_view value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
    if (value.starts_with(' ')) value.remove_prefix(1);
    headers.emplace_back(name, value);
  }
  std::string_view body = in;

  (void)norva::check::read_scheme_request(uri, headers, body);
  norva::check::check_scheme_request(env, "main", "POST", uri, headers, body,
                                     [](norva::HttpResponse) { ++environment.answers; });
  environment.expect_at_most_one_answer();
  return 0;
}
