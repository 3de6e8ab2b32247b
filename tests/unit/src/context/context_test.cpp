/*
 * Checks the application context built by make_application_context against the JSON fixture
 * "application_context.json": identity, product information, windows, build addresses, bundle,
 * default icon, assets and access authority. Each test reads one shared context, built on first
 * use with an empty asset table, and compares it field by field with values read from the fixture,
 * so changing a configured value means changing the fixture to match. One test instead reads the
 * shipped default address straight out of the build file, since test builds configure a different
 * one.
 */
#include "src/context/context.hpp"

#include "norva/bridge/template.hpp"

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "norva/url/url.hpp"
#include "src/context/icon.hpp"
#include "tests/unit/support/fixtures.hpp"

namespace quillmarsh {
namespace {

using json = norva::Json;

// Built once on first use and shared by every test here; the lambda fills an empty optional
// through make_application_context, and the result is returned by reference.
const norva::ApplicationContext& context() {
  static const std::optional<norva::ApplicationContext> built = [] {
    std::optional<norva::ApplicationContext> out;
    make_application_context(out, norva::AssetTable{});
    return out;
  }();
  return *built;
}

// Loaded once; every test reads its expected values from this one parsed fixture.
const json& expected() {
  static const json fixture = fixtures::load("application_context.json");
  return fixture;
}

// The fixture's window settings go back to text and through the same parser the library offers, so
// a parse failure throws with the parser's own message instead of yielding a default window.
norva::WindowSettings window_from(const json& settings) {
  auto parsed = norva::window_settings_from_json(norva::bridge::json_text(settings));
  if (!parsed) throw std::runtime_error("window settings fixture: " + parsed.error());
  return *parsed;
}

// Starts with one empty part and opens a new one at each separator, so "a.b" gives {"a", "b"},
// "a." gives {"a", ""} and "" gives {""}; empty labels are kept so the label check below rejects
// doubled or trailing dots.
std::vector<std::string> split(std::string_view text, char at) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == at) {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

TEST(ApplicationContext, CarriesTheProductsIdentity) {
  const norva::AppConfiguration& config = context().config;
  EXPECT_EQ(config.product_name, fixtures::as<std::string>(expected().at("product name")));
  EXPECT_EQ(config.version, fixtures::as<std::string>(expected().at("version")));
  // No main binary name is set, so the field must stay empty.
  EXPECT_FALSE(config.main_binary_name.has_value());

  // A reverse-domain name: the maker's domain reversed, then "desktop".
  const json& id = expected().at("identifier");
  EXPECT_EQ(config.identifier.size(), fixtures::as<std::size_t>(id.at("length"))) << config.identifier;
  const std::vector<std::string> labels = split(config.identifier, '.');
  // ASSERT rather than EXPECT, because labels.back() below needs the count to be right first.
  ASSERT_EQ(labels.size(), fixtures::as<std::size_t>(id.at("labels"))) << config.identifier;
  EXPECT_EQ(labels.back(), fixtures::as<std::string>(id.at("last label")));
  for (const std::string& label : labels) {
    // Each label must be non-empty lowercase letters, digits or hyphens, not starting or ending
    // with a hyphen: "my-app" passes, "-x", "X" and "" fail.
    EXPECT_TRUE(std::regex_match(label, std::regex("[a-z0-9]([a-z0-9-]*[a-z0-9])?"))) << '"' << label << '"';
  }
}

TEST(ApplicationContext, CarriesTheProductInformation) {
  const norva::ProductInfo& product = context().product_info;
  const json& info = expected().at("product information");
  EXPECT_EQ(product.name, fixtures::as<std::string>(info.at("name")));
  EXPECT_EQ(product.authors, fixtures::as<std::string>(info.at("authors")));
  EXPECT_EQ(product.description, fixtures::as<std::string>(info.at("description")));
  EXPECT_EQ(product.package_name, fixtures::as<std::string>(info.at("package name")));

  const json& v = expected().at("parsed version");
  // The parsed version is compared as a whole, with major, minor, patch, pre-release and build
  // metadata all taken from the fixture.
  EXPECT_EQ(product.version, (norva::SemanticVersion{fixtures::as<std::uint64_t>(v.at("major")), fixtures::as<std::uint64_t>(v.at("minor")),
                                    fixtures::as<std::uint64_t>(v.at("patch")), fixtures::as<std::string>(v.at("pre-release")),
                                    fixtures::as<std::string>(v.at("build metadata"))}));
  // Writing the parsed version back out must give the configured version text exactly.
  EXPECT_EQ(product.version.to_string(), fixtures::as<std::string>(expected().at("version")));
}

TEST(ApplicationContext, HasTheMainWindowOnly) {
  const std::vector<norva::WindowSettings>& windows = context().config.app.windows;
  ASSERT_EQ(windows.size(), 1u);
  const norva::WindowSettings expected_main = window_from(fixtures::main_window_settings());
  EXPECT_EQ(windows[0], expected_main);
  // The library function that builds the main window's settings must give the same settings the
  // context carries.
  EXPECT_EQ(quillmarsh::main_window_settings(), expected_main);
}

TEST(ApplicationContext, LeavesSecurityPluginsAndFurtherMembersEmpty) {
  const norva::AppConfiguration& config = context().config;
  const norva::SecuritySettings& security = config.app.security;
  EXPECT_FALSE(security.content_security_policy.has_value());
  EXPECT_FALSE(security.freeze_prototype);
  // The bridge pattern is expected to be Brownfield, while every optional security member stays
  // unset.
  EXPECT_EQ(security.pattern, norva::BridgePattern::Brownfield);
  for (const auto& header : security.extra_headers) EXPECT_FALSE(header.has_value());
  EXPECT_FALSE(config.app.further_record.has_value());
  EXPECT_FALSE(config.app.further_flag_1 || config.app.further_flag_2 || config.app.further_flag_3);
  EXPECT_TRUE(config.plugins.empty());
  EXPECT_FALSE(context().further_bytes.has_value());
  EXPECT_FALSE(context().further_texts.has_value());
}

TEST(ApplicationContext, CarriesTheConfiguredAddresses) {
  const norva::BuildSettings& build = context().config.build;
  ASSERT_TRUE(build.dev_url.has_value());
  EXPECT_EQ(build.dev_url->href(), QUILLMARSH_CONFIGURED_DEV_URL);
  ASSERT_TRUE(build.frontend_dist.has_value());
  ASSERT_NE(build.frontend_dist->url(), nullptr);
  EXPECT_EQ(build.frontend_dist->url()->href(), QUILLMARSH_CONFIGURED_FRONTEND_URL);
  // The base address the configuration hands out is the frontend address, not the development one.
  EXPECT_EQ(context().config.base_address().href(), QUILLMARSH_CONFIGURED_FRONTEND_URL);
  EXPECT_EQ(build.frontend_dist->url()->pathname(), fixtures::as<std::string>(expected().at("frontend address").at("path")));

  // The development address is carried with its fixed form: local HTTP on
  // port 5173 at "/".
  const json& dev = expected().at("development address");
  EXPECT_EQ(build.dev_url->scheme(), fixtures::as<std::string>(dev.at("scheme")));
  EXPECT_EQ(build.dev_url->port(), std::optional(fixtures::as<std::uint16_t>(dev.at("port"))));
  EXPECT_EQ(build.dev_url->pathname(), fixtures::as<std::string>(dev.at("path")));
  const std::string host = build.dev_url->hostname();
  // Any of the three loopback spellings is accepted; the IPv6 one is matched with its brackets, as
  // the hostname is compared here.
  EXPECT_TRUE(host == "localhost" || host == "127.0.0.1" || host == "[::1]") << host;

  EXPECT_FALSE(build.before_dev_command || build.before_build_command);
  EXPECT_TRUE(build.features.empty());
}

// Test builds point the hosted address at a local fixture site, so the
// shipped default is read from the build file itself.
TEST(ApplicationContext, TheDefaultHostedAddressIsHttpsAtTheRoot) {
  std::ifstream in(std::string(QUILLMARSH_SOURCE_DIR) + "/CMakeLists.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::smatch m;
  const std::string cmake = text.str();
  // Captures the quoted default of the cache variable at its first match; if the file is missing
  // or the line changes form, the search fails and the test stops here.
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"re(set\(QUILLMARSH_FRONTEND_URL "([^"]*)" CACHE)re")));
  const std::string shipped = m[1].str();
  auto url = norva::Url::parse(shipped);
  ASSERT_TRUE(url) << shipped;
  const json& frontend = expected().at("frontend address");
  EXPECT_EQ(url->scheme(), fixtures::as<std::string>(frontend.at("scheme")));
  EXPECT_EQ(url->pathname(), fixtures::as<std::string>(frontend.at("path")));
  // Only the presence of some host is required; the host's value is left free.
  ASSERT_TRUE(url->host());
  EXPECT_FALSE(url->hostname().empty());
}

TEST(ApplicationContext, CarriesTheBundleSection) {
  const norva::BundleSettings& bundle = context().config.bundle;
  const json& b = expected().at("bundle");
  EXPECT_EQ(bundle.icon, fixtures::as<std::vector<std::string>>(b.at("icon files")));
  // The three packaging texts are compared in this order against the fixture's list.
  EXPECT_EQ((std::vector<std::string>{bundle.bundle_version, bundle.minimum_system_version,
                                      bundle.legacy_system_version}),
            fixtures::as<std::vector<std::string>>(b.at("packaging texts")));
  using Pair = std::pair<std::int32_t, std::int32_t>;
  // The three layout pairs are compared in this order: window size, app position, then the
  // applications folder position.
  EXPECT_EQ((std::vector<Pair>{bundle.layout.window_size, bundle.layout.app_position,
                               bundle.layout.applications_folder_position}),
            fixtures::as<std::vector<Pair>>(b.at("layout")));
  EXPECT_FALSE(bundle.copyright.has_value());
  EXPECT_FALSE(bundle.author.has_value());
}

TEST(ApplicationContext, BorrowsTheDefaultWindowIcon) {
  ASSERT_TRUE(context().default_window_icon.has_value());
  const norva::RgbaIcon& icon = *context().default_window_icon;
  const json& e = expected().at("default window icon");
  EXPECT_EQ(icon.width, fixtures::as<std::uint32_t>(e.at("width")));
  EXPECT_EQ(icon.height, fixtures::as<std::uint32_t>(e.at("height")));
  EXPECT_EQ(icon.bytes().size(), fixtures::as<std::size_t>(e.at("bytes")));
  // Alternative 0 of the pixel variant is the borrowed form; any other index means the bytes were
  // copied.
  EXPECT_EQ(icon.pixels.index(), 0u) << "copied instead of borrowed";
  // Same data pointer as default_icon_rgba, so the context shows the program's own pixel array
  // rather than a copy.
  EXPECT_EQ(icon.bytes().data(), default_icon_rgba().data());
  // The icon must also pass its own conversion check.
  EXPECT_TRUE(icon.check_conversion().has_value());
}

TEST(ApplicationContext, HasAnEmptyAssetTableAndNoGrants) {
  const norva::AssetTable& assets = context().assets;
  EXPECT_TRUE(assets.iter().empty());
  EXPECT_FALSE(assets.get("/index.html").has_value());
  EXPECT_TRUE(assets.csp_hashes("/index.html").empty());

  const norva::AccessAuthority& authority = context().authority;
  // The authority carries one catalogue group per fixture row, yet every grant and scope list and
  // the cache stay empty.
  EXPECT_EQ(authority.catalog.size(), fixtures::catalogue_rows().size());
  EXPECT_TRUE(authority.allowed.empty());
  EXPECT_TRUE(authority.denied.empty());
  EXPECT_TRUE(authority.command_scopes.empty());
  EXPECT_TRUE(authority.global_scopes.empty());
  EXPECT_TRUE(authority.command_scope_cache.empty());
  EXPECT_FALSE(authority.app_commands);
}

}  // namespace
}  // namespace quillmarsh
