// Fuzzes a fallback message: the input is the message text.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_environment.hpp"
#include "norva/check/fallback_message.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static fuzz::Environment environment;
  static const norva::check::CheckEnvironment env = environment.env();

  std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)norva::check::read_fallback_message(text);
  norva::check::check_fallback_message(env, "main", text, "https://app.quillmarsh.team/page?x=1#top",
                                       [](std::string) { ++environment.answers; });
  environment.expect_at_most_one_answer();
  return 0;
}
