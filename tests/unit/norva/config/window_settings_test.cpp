/*
 * Tests window_settings_from_json, validate_window_label and resolve_page_address. The reader
 * turns a JSON object into WindowSettings, taking camelCase keys and, for some multi-word keys, a
 * hyphenated or snake_case alias, and fills absent keys with defaults. It rejects unknown keys,
 * repeats (an alias counts as the same key) and values of the wrong kind, with an error naming the
 * key. resolve_page_address turns a settings url into the URL to load: it joins App addresses onto
 * a base and passes External and CustomProtocol addresses through after parsing.
 */
#include "norva/config/window_settings.hpp"

#include "norva/bridge/template.hpp"

#include <string>

#include <gtest/gtest.h>

#include "tests/unit/support/case_name.hpp"
#include "tests/unit/support/fixtures.hpp"

namespace norva {
namespace {

// Records a failure without stopping the test and then returns default settings, so the caller's
// later checks still run. s.error() is only read when parsing failed.
WindowSettings parse_ok(std::string_view text) {
  auto s = window_settings_from_json(text);
  EXPECT_TRUE(s) << text << ": " << (s ? "" : s.error());
  return s ? *s : WindowSettings{};
}

// The table's default column, as a settings text that names every field.
TEST(WindowSettingsDefaults, AreThoseOfTheTable) {
  const boost::json::value table = fixtures::default_window_settings();
  ASSERT_EQ(table.as_object().size(), 61u);
  // Reading the table's text back must equal both default construction and an empty object, so the
  // struct's defaults, the reader's defaults and the table all agree.
  const WindowSettings from_table = parse_ok(norva::bridge::json_text(table));
  EXPECT_EQ(WindowSettings{}, from_table);
  EXPECT_EQ(parse_ok("{}"), from_table);
}

TEST(WindowSettingsFromJson, AnEmptyObjectGivesTheDefaults) {
  const WindowSettings s = parse_ok("{}");
  EXPECT_EQ(s.label, "main");
  EXPECT_EQ(s.url, PageAddress::app("index.html"));
  EXPECT_EQ(s.width, 800.0);
  EXPECT_EQ(s.height, 600.0);
  EXPECT_EQ(s.title, "Norva App");
}

TEST(WindowSettingsFromJson, ReadsEveryKindOfValue) {
  // Covers fractional numbers, null for an optional limit, nested objects, colours as hex text and
  // as an array, lowercase enum names, and a 16-byte identifier.
  const WindowSettings s = parse_ok(R"({
    "label": "editor", "create": false, "url": "https://app.example.test/doc", "userAgent": "UA",
    "x": 10, "y": 20.5, "width": 1280, "height": 800.25, "minWidth": 1024, "maxHeight": null,
    "preventOverflow": {"width": 4, "height": 8}, "title": "Quillmarsh", "alwaysOnTop": true,
    "windowClassname": "qm", "theme": "Dark", "titleBarStyle": "overlay",
    "trafficLightPosition": {"x": 12, "y": 18}, "tabbingIdentifier": "docs",
    "windowEffects": {"effects": ["sidebar", "popover"], "state": "active", "radius": 6.5, "color": [1, 2, 3]},
    "proxyUrl": "socks5://127.0.0.1:1080", "devtools": false, "backgroundColor": "#102030",
    "backgroundThrottling": "suspend", "dataDirectory": "profiles/a",
    "dataStoreIdentifier": [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,255], "scrollBarStyle": "fluentOverlay",
    "generalAutofillEnabled": false
  })");
  EXPECT_EQ(s.label, "editor");
  EXPECT_FALSE(s.create);
  EXPECT_EQ(s.url, PageAddress::external("https://app.example.test/doc"));
  EXPECT_EQ(s.user_agent, "UA");
  EXPECT_EQ(s.x, 10.0);
  EXPECT_EQ(s.y, 20.5);
  EXPECT_EQ(s.width, 1280.0);
  EXPECT_EQ(s.height, 800.25);
  EXPECT_EQ(s.min_width, 1024.0);
  // A null maxHeight leaves the limit unset rather than failing, unlike a null title.
  EXPECT_FALSE(s.max_height);
  EXPECT_EQ(s.prevent_overflow, PreventOverflow(Margin{4, 8}));
  EXPECT_EQ(s.title, "Quillmarsh");
  EXPECT_TRUE(s.always_on_top);
  EXPECT_EQ(s.window_classname, "qm");
  EXPECT_EQ(s.theme, Theme::Dark);
  EXPECT_EQ(s.title_bar_style, TitleBarStyle::Overlay);
  EXPECT_EQ(s.traffic_light_position, (Position{12, 18}));
  EXPECT_EQ(s.tabbing_identifier, "docs");
  // A three-element colour array gets alpha 255, as does the #RRGGBB text below.
  EXPECT_EQ(s.window_effects, (WindowEffects{{"sidebar", "popover"}, WindowEffects::State::Active, 6.5, Color{1, 2, 3, 255}}));
  EXPECT_EQ(s.proxy_url, "socks5://127.0.0.1:1080");
  EXPECT_EQ(s.devtools, false);
  EXPECT_EQ(s.background_color, (Color{0x10, 0x20, 0x30, 0xff}));
  EXPECT_EQ(s.background_throttling, BackgroundThrottling::Suspend);
  EXPECT_EQ(s.data_directory, "profiles/a");
  ASSERT_TRUE(s.data_store_identifier);
  EXPECT_EQ((*s.data_store_identifier)[15], 255);
  EXPECT_EQ(s.scroll_bar_style, ScrollBarStyle::FluentOverlay);
  EXPECT_FALSE(s.general_autofill_enabled);
}

TEST(WindowSettingsFromJson, AcceptsTheAliasesOfMultiWordKeys) {
  // These are hyphenated aliases plus a snake_case one for disable_input_accessory_view, and the
  // last line shows that key also takes a hyphenated form.
  const WindowSettings s = parse_ok(R"({
    "min-width": 1, "drag-drop-enabled": false, "title-bar-style": "transparent",
    "visible-on-all-workspaces": true, "user-agent": "UA", "requested-by-scene-identifier": "scene",
    "disable_input_accessory_view": true
  })");
  EXPECT_EQ(s.min_width, 1.0);
  EXPECT_FALSE(s.drag_drop_enabled);
  EXPECT_EQ(s.title_bar_style, TitleBarStyle::Transparent);
  EXPECT_TRUE(s.visible_on_all_workspaces);
  EXPECT_EQ(s.user_agent, "UA");
  EXPECT_EQ(s.requested_by_scene_identifier, "scene");
  EXPECT_TRUE(s.disable_input_accessory_view);
  EXPECT_TRUE(parse_ok(R"({"disable-input-accessory-view": true})").disable_input_accessory_view);
}

TEST(WindowSettingsFromJson, PageAddressKindFollowsTheText) {
  struct Case {
    const char* url;
    PageAddress::Kind kind;
  };
  // Text with a scheme is External, unless the scheme is norva in any case, which makes it
  // CustomProtocol. Text without a scheme, including "/" and relative paths with a query and
  // fragment, is App. The stored value keeps the text exactly as written.
  const Case cases[] = {
      {"https://app.example.test/", PageAddress::Kind::External},
      {"about:blank", PageAddress::Kind::External},
      {"norva://localhost/index.html", PageAddress::Kind::CustomProtocol},
      {"NORVA://localhost/", PageAddress::Kind::CustomProtocol},
      {"index.html", PageAddress::Kind::App},
      {"/", PageAddress::Kind::App},
      {"docs/page.html?x=1#top", PageAddress::Kind::App},
  };
  for (const auto& c : cases) {
    // Building the JSON by concatenation works because no url here holds a quote or backslash.
    const WindowSettings s = parse_ok(std::string(R"({"url": ")") + c.url + "\"}");
    EXPECT_EQ(s.url, (PageAddress{c.kind, c.url})) << c.url;
  }
}

TEST(WindowSettingsFromJson, ThemeAndTitleBarStyleReadAnyTextWithoutRegardToCase) {
  // Any theme text other than dark, in any case, reads as Light, and null leaves it unset. Any
  // title bar style other than transparent or overlay is Visible, yet null is an error there, as
  // NullTitleBarStyle shows.
  EXPECT_EQ(parse_ok(R"({"theme": "DARK"})").theme, Theme::Dark);
  EXPECT_EQ(parse_ok(R"({"theme": "light"})").theme, Theme::Light);
  EXPECT_EQ(parse_ok(R"({"theme": "solarized"})").theme, Theme::Light);
  EXPECT_EQ(parse_ok(R"({"theme": null})").theme, std::nullopt);
  EXPECT_EQ(parse_ok(R"({"titleBarStyle": "Transparent"})").title_bar_style, TitleBarStyle::Transparent);
  EXPECT_EQ(parse_ok(R"({"titleBarStyle": "OVERLAY"})").title_bar_style, TitleBarStyle::Overlay);
  EXPECT_EQ(parse_ok(R"({"titleBarStyle": "unified"})").title_bar_style, TitleBarStyle::Visible);
}

TEST(WindowSettingsFromJson, PreventOverflowAndColourForms) {
  EXPECT_EQ(parse_ok(R"({"preventOverflow": true})").prevent_overflow, PreventOverflow(true));
  EXPECT_EQ(parse_ok(R"({"preventOverflow": false})").prevent_overflow, PreventOverflow(false));
  // Eight hex digits include alpha, and a four-element array gives all four channels.
  EXPECT_EQ(parse_ok(R"({"backgroundColor": "#A0b0C0d0"})").background_color, (Color{0xa0, 0xb0, 0xc0, 0xd0}));
  EXPECT_EQ(parse_ok(R"({"backgroundColor": [1, 2, 3, 4]})").background_color, (Color{1, 2, 3, 4}));
}

struct ErrorCase {
  const char* name;
  const char* json;
  // The test only checks that this text appears somewhere in the error, so a fragment like "parse
  // error" passes whatever else the message holds.
  const char* error;  // the whole error text, or a part of it for the reader's own
};

// gtest finds this overload and prints the case's JSON text when a parameterised case fails.
void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.json; }

class WindowSettingsErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(WindowSettingsErrors, AreReportedNamingTheKey) {
  auto s = window_settings_from_json(GetParam().json);
  ASSERT_FALSE(s) << GetParam().json;
  EXPECT_NE(s.error().find(GetParam().error), std::string::npos) << s.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowSettingsErrors,
    ::testing::Values(
        ErrorCase{"UnknownKey", R"({"colour": "red"})", "unknown field `colour`"},
        ErrorCase{"HyphenatedClassname", R"({"window-classname": "x"})", "unknown field `window-classname`"},
        ErrorCase{"CapitalisedAlias", R"({"Min-Width": 1})", "unknown field `Min-Width`"},
        ErrorCase{"TrailingHyphen", R"({"min-width-": 1})", "unknown field `min-width-`"},
        ErrorCase{"MixedAliasForm", R"({"disable_input-accessory_view": true})",
                  "unknown field `disable_input-accessory_view`"},
        ErrorCase{"RepeatedKey", R"({"title": "a", "title": "b"})", "duplicate field `title`"},
        ErrorCase{"KeyAndItsAlias", R"({"minWidth": 1, "min-width": 2})", "duplicate field `minWidth`"},
        ErrorCase{"KeyAndItsUnderscoreAlias",
                  R"({"disable_input_accessory_view": true, "disableInputAccessoryView": false})",
                  "duplicate field `disableInputAccessoryView`"},
        ErrorCase{"RepeatedMarginKey", R"({"preventOverflow": {"width": 1, "width": 2, "height": 3}})",
                  "duplicate field `width`"},
        ErrorCase{"WidthNotANumber", R"({"width": "wide"})", "invalid value for `width`: expected a number"},
        ErrorCase{"FlagNotABoolean", R"({"drag-drop-enabled": 1})",
                  "invalid value for `drag-drop-enabled`: expected a boolean"},
        ErrorCase{"NullTitle", R"({"title": null})", "invalid value for `title`: expected a string"},
        ErrorCase{"NullTitleBarStyle", R"({"titleBarStyle": null})", "invalid value for `titleBarStyle`"},
        ErrorCase{"ThemeNotAText", R"({"theme": 1})", "invalid value for `theme`"},
        ErrorCase{"MarginWithoutHeight", R"({"preventOverflow": {"width": 1}})", "missing field `height`"},
        ErrorCase{"NegativeMargin", R"({"preventOverflow": {"width": -1, "height": 1}})",
                  "invalid value for `preventOverflow`"},
        ErrorCase{"MarginBeyond32Bits", R"({"preventOverflow": {"width": 4294967296, "height": 1}})",
                  "invalid value for `preventOverflow`"},
        ErrorCase{"ShortColour", R"({"backgroundColor": "#12345"})", "invalid value for `backgroundColor`"},
        ErrorCase{"ColourWithNonHexDigit", R"({"backgroundColor": "#12345g"})",
                  "invalid value for `backgroundColor`"},
        ErrorCase{"ColourChannelBeyond255", R"({"backgroundColor": [256, 0, 0]})",
                  "invalid value for `backgroundColor`"},
        ErrorCase{"ShortDataStoreIdentifier", R"({"dataStoreIdentifier": [1, 2, 3]})",
                  "invalid value for `dataStoreIdentifier`"},
        ErrorCase{"ProxyUrlNotAUrl", R"({"proxyUrl": "not a url"})", "invalid value for `proxyUrl`: invalid URL"},
        ErrorCase{"UnknownThrottling", R"({"backgroundThrottling": "sometimes"})",
                  "expected one of `disabled`, `suspend`, `throttle`"},
        ErrorCase{"UnknownEffectsKey", R"({"windowEffects": {"effects": ["a"], "blur": 1}})", "unknown field `blur`"},
        ErrorCase{"PositionWithoutY", R"({"trafficLightPosition": {"x": 1}})", "missing field `y`"},
        ErrorCase{"Array", R"([])", "window settings must be a JSON object"},
        ErrorCase{"ArrayHoldingAnObject", R"([{"title": 1, "title": 2}])", "window settings must be a JSON object"},
        ErrorCase{"OverflowNotAFlagOrMargin", R"({"preventOverflow": "yes"})",
                  "expected a boolean or an object with `width` and `height`"},
        ErrorCase{"TruncatedText", R"({"title": )", "parse error"}, ErrorCase{"EmptyText", "", "parse error"}),
    CaseName());

TEST(ValidateWindowLabel, AllowsLettersDigitsAndFourMarks) {
  // ASCII letters and digits plus -, /, : and _ pass, and so does the empty label. Bytes above
  // ASCII, spaces, dots, tabs and NUL fail with one fixed message.
  for (std::string_view label : {"main", "Editor2", "a-b/c:d_e", "0", ""}) {
    EXPECT_TRUE(validate_window_label(label)) << label;
  }
  using namespace std::string_view_literals;
  for (std::string_view label : {"a b"sv, "a.b"sv, "main!"sv, "f\xC3\xAAte"sv, "tab\t"sv, "a\0b"sv}) {
    auto r = validate_window_label(label);
    ASSERT_FALSE(r) << label;
    EXPECT_EQ(r.error(), "Window labels must only include alphanumeric characters, `-`, `/`, `:` and `_`.");
  }
}

struct ResolveCase {
  const char* name;
  PageAddress address;
  const char* base;
  const char* resolved;
};

void PrintTo(const ResolveCase& c, std::ostream* os) { *os << c.address.value << " against " << c.base; }

class ResolvePageAddress : public ::testing::TestWithParam<ResolveCase> {};

TEST_P(ResolvePageAddress, GivesTheAddressToLoad) {
  auto base = Url::parse(GetParam().base);
  ASSERT_TRUE(base);
  auto url = resolve_page_address(GetParam().address, *base);
  ASSERT_TRUE(url) << url.error();
  EXPECT_EQ(url->href(), GetParam().resolved);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolvePageAddress,
    ::testing::Values(
        ResolveCase{"RootOfTheHostedAddress", PageAddress::app("/"), "https://app.quillmarsh.team/",
                    "https://app.quillmarsh.team/"},
        ResolveCase{"IndexLoadsTheBaseItself", PageAddress::app("index.html"), "https://app.example.test/start?x=1",
                    "https://app.example.test/start?x=1"},
        ResolveCase{"RootOfADeepBase", PageAddress::app("/"), "https://app.example.test/a/b",
                    "https://app.example.test/"},
        ResolveCase{"RelativePage", PageAddress::app("page.html"), "https://app.example.test/a/b",
                    "https://app.example.test/a/page.html"},
        ResolveCase{"ParentPathWithQueryAndFragment", PageAddress::app("../up?q=1#f"),
                    "https://app.example.test/a/b/c",
                    "https://app.example.test/a/up?q=1#f"},
        ResolveCase{"IndexWithSlashIsJoined", PageAddress::app("index.html/"), "norva://localhost",
                    "norva://localhost/index.html/"},
        ResolveCase{"RootOfTheOwnScheme", PageAddress::app("/"), "norva://localhost", "norva://localhost/"},
        // Joined as the URL standard joins them: spaces encoded, fragments kept.
        ResolveCase{"SpaceEncoded", PageAddress::app("a b.html"), "https://app.example.test/",
                    "https://app.example.test/a%20b.html"},
        ResolveCase{"FragmentKept", PageAddress::app("#settings"), "https://app.example.test/",
                    "https://app.example.test/#settings"},
        ResolveCase{"BaseNormalised", PageAddress::app("/"), "HTTPS://App.Example.TEST:443/x",
                    "https://app.example.test/"},
        ResolveCase{"ExternalUnchanged", PageAddress::external("https://other.example.test/x?y"),
                    "https://app.example.test/",
                    "https://other.example.test/x?y"},
        ResolveCase{"CustomProtocolUnchanged", PageAddress::custom_protocol("norva://localhost/a.html"),
                    "https://app.example.test/",
                    "norva://localhost/a.html"}),
    CaseName());

TEST(ResolvePageAddressErrors, DataUrlsAndUnparsableAddresses) {
  // data URLs are refused with one message, whether the address is one in any case or the base is
  // one. The other failures are texts the URL parser rejects: no scheme, no host, and a
  // scheme-relative App address with a port above 65535.
  const Url base = *Url::parse("https://app.example.test/");
  const std::string data_error = "data URLs are not supported without the `webview-data-url` feature.";
  EXPECT_EQ(resolve_page_address(PageAddress::external("data:text/html,hi"), base).error(), data_error);
  EXPECT_EQ(resolve_page_address(PageAddress::app("DATA:text/plain,x"), base).error(), data_error);
  EXPECT_EQ(resolve_page_address(PageAddress::app("index.html"), *Url::parse("data:text/html,x")).error(),
            data_error);
  EXPECT_FALSE(resolve_page_address(PageAddress::external("not a url"), base));
  EXPECT_FALSE(resolve_page_address(PageAddress::external("https://"), base));
  EXPECT_FALSE(resolve_page_address(PageAddress::app("//host:99999/"), base));
  // A base with an opaque path cannot serve as a base.
  EXPECT_FALSE(resolve_page_address(PageAddress::app("page.html"), *Url::parse("mailto:x")));
}

}  // namespace
}  // namespace norva
