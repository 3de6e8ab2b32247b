/*
 * Checks classify_origin against a table of page and base addresses, one group per rule that makes
 * a page Local: the shell's own scheme on exactly localhost, the same scheme, host and port as the
 * base, or a scheme the application lists. Every other pairing is expected to be Remote. Both
 * texts of each row go through Url::parse first, so hosts and ports are compared in the form the
 * URL standard records them.
 */
#include "norva/check/origin.hpp"

#include <vector>

#include <gtest/gtest.h>

namespace norva::check {
namespace {

// One row of the table. Both page and base must parse as URLs, and the row fails outright if
// either does not.
struct Case {
  const char* page;
  const char* base;
  std::vector<std::string> schemes;
  OriginClass expected;
};

TEST(ClassifyOrigin, ByItsThreeRules) {
  constexpr const char* hosted = "https://app.quillmarsh.team/";
  constexpr auto L = OriginClass::Local;
  constexpr auto R = OriginClass::Remote;
  const Case cases[] = {
      // 1: the shell's own scheme on localhost
      {"norva://localhost", hosted, {}, L},
      {"norva://localhost/index.html?x#y", hosted, {}, L},
      {"norva://127.0.0.1", hosted, {}, R},
      {"norva://localhost.example", hosted, {}, R},
      {"norva://LOCALHOST", hosted, {}, R},
      {"http://localhost", hosted, {}, R},
      // 2: scheme, host and port of the base address
      {"https://app.quillmarsh.team", hosted, {}, L},
      {"https://app.quillmarsh.team:443", hosted, {}, L},
      {"https://app.quillmarsh.team/deep/path?q=1#f", hosted, {}, L},
      {"http://app.quillmarsh.team", hosted, {}, R},
      {"https://app.quillmarsh.team:8443", hosted, {}, R},
      {"https://quillmarsh.team", hosted, {}, R},
      {"https://app.quillmarsh.team.example", hosted, {}, R},
      {"https://example.com", hosted, {}, R},
      {"http://localhost:5173", "http://localhost:5173/", {}, L},
      {"http://localhost", "http://localhost:5173/", {}, R},
      {"http://localhost:80", "http://localhost/", {}, L},
      {"mailto:a@b", "mailto:a@b", {}, R},  // a base that cannot be a base
      // Hosts and ports as the URL standard records them
      {"https://app.quillmarsh.team", "HTTPS://APP.Quillmarsh.Team/", {}, L},
      {"https://app.quillmarsh.team", "https://app.quillmarsh.team:443/", {}, L},
      {"http://127.0.0.1:8080", "http://0x7f.1:8080/", {}, L},
      {"http://[::1]", "http://[0:0::1]/", {}, L},
      {"https://xn--bcher-kva.example", "https://b\xC3\xBC" "cher.example/", {}, L},
      // 3: a scheme the application registers
      {"quill://anything/x", hosted, {"quill"}, L},
      {"quill://anything/x", hosted, {}, R},
      {"quill://anything/x", hosted, {"other", "quill"}, L},
  };
  for (const Case& c : cases) {
    auto page = Url::parse(c.page), base = Url::parse(c.base);
    ASSERT_TRUE(page && base) << c.page << " against " << c.base;
    EXPECT_EQ(classify_origin(*page, *base, c.schemes), c.expected) << c.page << " against " << c.base;
  }
}

}  // namespace
}  // namespace norva::check
