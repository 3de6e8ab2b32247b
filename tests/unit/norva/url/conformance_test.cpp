// The URL standard's own parser cases (web-platform-tests' urltestdata.json,
// copied into data/): every case, relative ones against their base.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <boost/json.hpp>

#include "norva/bridge/template.hpp"
#include "norva/url/url.hpp"

namespace norva {
namespace {

using Json = boost::json::value;

struct Case {
  std::size_t index = 0;
  Json data;
};

// Entries that are not objects are skipped, and each kept case records its position in the whole
// array, so names and printed cases point back to the file.
std::vector<Case> load_cases() {
  std::ifstream file(QUILLMARSH_SOURCE_DIR "/tests/unit/norva/url/data/urltestdata.json");
  std::stringstream text;
  text << file.rdbuf();
  const boost::json::array all = boost::json::parse(text.str()).as_array();
  std::vector<Case> cases;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].is_object()) cases.push_back({i, all[i]});
  }
  return cases;
}

// A member's text; the cases hold strings only where they are read.
std::string text(const Json& c, std::string_view name) { return std::string(c.at(name).as_string()); }

// gtest calls this to print a failing parameter, so a failure shows the input and base as JSON
// text.
void PrintTo(const Case& c, std::ostream* out) {
  *out << bridge::json_text(c.data.at("input")) << " against " << bridge::json_text(c.data.at("base"));
}

class UrlConformance : public testing::TestWithParam<Case> {};

TEST_P(UrlConformance, Parses) {
  const Json& c = GetParam().data;
  const std::string input = text(c, "input");
  // A null base means the input is parsed alone; otherwise the base goes in as text.
  std::expected<Url, std::string> url = c.at("base").is_null() ? Url::parse(input) : Url::parse(input, text(c, "base"));
  bool as_expected;
  std::string seen;
  const Json* failure = c.as_object().if_contains("failure");
  // Cases marked failure must be refused; a missing failure member means the case must parse.
  if (failure && failure->as_bool()) {
    as_expected = !url.has_value();
    seen = url ? "parsed as " + url->href() : "failed";
  } else if (!url) {
    as_expected = false;
    seen = url.error();
  } else {
    const std::pair<const char*, std::string> components[] = {
        {"href", url->href()},         {"protocol", url->protocol()}, {"username", url->username()},
        {"password", url->password()}, {"host", url->host_port()},    {"hostname", url->hostname()},
        {"port", url->port_text()},    {"pathname", url->pathname()}, {"search", url->search()},
        {"hash", url->hash()},         {"origin", url->origin().serialize()},
    };
    as_expected = true;
    for (const auto& [name, value] : components) {
      // Only components the case lists are compared; host is checked against host_port, and every
      // mismatch is added to one message.
      if (!c.as_object().contains(name)) continue;
      if (value != text(c, name)) {
        as_expected = false;
        seen += std::string(name) + " " + value + " (expected " + text(c, name) + "); ";
      }
    }
  }

  EXPECT_TRUE(as_expected) << seen;
}

// "case_0123_http_example_com_": the file's index and the input's letters.
std::string case_name(const testing::TestParamInfo<Case>& info) {
  // Runs of other characters collapse into one underscore, and growth stops once the name passes
  // 48 characters, so it can reach 49. For index 7 and input "a b" the name is "case_7_a_b"; the
  // index keeps names unique, and back() is safe because the prefix is never empty.
  std::string name = "case_" + std::to_string(info.param.index) + "_";
  for (char ch : text(info.param.data, "input")) {
    bool alnum = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9');
    if (alnum) {
      name += ch;
    } else if (name.back() != '_') {
      name += '_';
    }
    if (name.size() > 48) break;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(UrlTestData, UrlConformance, testing::ValuesIn(load_cases()), case_name);

// Pins the number of object entries, so a cut-down or swapped data file fails here.
TEST(UrlTestData, HasTheWholeFile) { EXPECT_EQ(load_cases().size(), 866u); }

}  // namespace
}  // namespace norva
