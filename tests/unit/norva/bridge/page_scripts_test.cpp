/*
 * Tests the scripts a page receives: the transport script rendered around the bridge key, the
 * ordered list webview_page_scripts returns for a web view, and core_bundle, which changes with
 * the security settings and the https flag. The checks look for placeholders left unrendered and
 * count literal occurrences in the output.
 */
#include "norva/bridge/page_scripts.hpp"

#include <algorithm>

#include <gtest/gtest.h>

#include "norva/bridge/embedded_scripts.hpp"
#include "norva/bridge/events.hpp"
#include "norva/bridge/template.hpp"

namespace norva::bridge {
namespace {

// Twenty characters with no apostrophe or backslash, so its literal holds the key unchanged. A raw
// count of 1 therefore shows the key appears only inside its literal.
constexpr std::string_view kKey = "Ab3.-:+=^!/*?&<>()[]";

std::size_t count(std::string_view text, std::string_view word) {
  std::size_t n = 0;
  // Counts non-overlapping occurrences, resuming after each match. The word must not be empty, or
  // the search never moves forward.
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, at + word.size())) ++n;
  return n;
}

void expect_fully_rendered(std::string_view script) {
  // A placeholder prefix left in the output means some substitution did not take place.
  EXPECT_EQ(script.find("__TEMPLATE_"), std::string_view::npos) << script;
  EXPECT_EQ(script.find("__RAW_"), std::string_view::npos) << script;
}

TEST(TransportScript, CarriesTheKeyOnceAsALiteral) {
  std::string script = render_transport_script(kKey);
  expect_fully_rendered(script);
  EXPECT_EQ(count(script, kKey), 1u);
  EXPECT_EQ(count(script, script_literal(std::string(kKey))), 1u);
  EXPECT_EQ(count(script, "JSON.parse('\"plugin:__NORVA_CHANNEL__|fetch\"')"), 1u);
  EXPECT_NE(script.find("IPC custom protocol failed, Norva will now use the postMessage interface instead"),
            std::string::npos);
  EXPECT_NE(script.find(scripts::process_ipc_message_fn), std::string::npos);
}

TEST(PageScripts, ComeInOrderWithTheGroupScriptsWrapped) {
  SecuritySettings security;
  std::string transport = render_transport_script(kKey);
  const std::string groups[] = {"path();", "print();"};
  auto list = webview_page_scripts("main", "main", false, security, transport, groups);
  // Six scripts: globals, transport, the metadata at index 2, the core bundle, then one wrapper
  // for each group script in the given order.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0], scripts::globals);
  EXPECT_EQ(list[1], transport);
  // The core bundle: one function called at once, holding the pattern,
  // routing, core and event scripts in that order.
  const std::string& core = list[3];
  EXPECT_TRUE(core.starts_with(";(function () {")) << core;
  const std::size_t parts[] = {core.find(R"(JSON.parse('{"pattern":"brownfield"}'))"),
                               core.find(R"(JSON.parse('""'))"), core.find(R"(JSON.parse('"http"'))"),
                               core.find("'__internal_unstable_listeners_function_id__'")};
  // npos is the largest size_t. So a sorted array whose last entry was found proves that all four
  // were found, in this order.
  EXPECT_TRUE(std::ranges::is_sorted(parts) && parts[3] != std::string::npos) << core;
  EXPECT_EQ(list[4], "(function () { path(); })();");
  EXPECT_EQ(list[5], "(function () { print(); })();");
  for (const std::string& script : list) expect_fully_rendered(script);
}

TEST(PageScripts, MetadataWritesTheLabelsAsJsonStrings) {
  auto list = webview_page_scripts("main", "view \"2\"", false, {}, "", {});
  EXPECT_NE(list[2].find(R"({"currentWebview":{"label":"view \"2\""},"currentWindow":{"label":"main"}})"),
            std::string::npos)
      << list[2];
  // A label that looks like a placeholder stays a label.
  auto odd = webview_page_scripts("__RAW_metadata__", "w", false, {}, "", {});
  EXPECT_NE(odd[2].find(R"("currentWindow":{"label":"__RAW_metadata__"})"), std::string::npos) << odd[2];
}

TEST(CoreBundle, FollowsTheSecuritySettingsAndScheme) {
  SecuritySettings plain;
  // The default settings leave the prototype unfrozen, and each configured value appears exactly
  // once as a literal. The second argument picks the scheme literal: false gives http, true gives
  // https.
  const std::string& bundle = core_bundle(plain, false);
  expect_fully_rendered(bundle);
  EXPECT_EQ(bundle.find("Object.freeze(Object.prototype)"), std::string::npos);
  EXPECT_EQ(count(bundle, script_literal({{"pattern", "brownfield"}})), 1u);
  EXPECT_EQ(count(bundle, "JSON.parse('\"\"')"), 1u);  // the isolation origin
  EXPECT_EQ(count(bundle, "JSON.parse('\"macos\"')"), 1u);
  EXPECT_EQ(count(bundle, "JSON.parse('\"http\"')"), 1u);
  EXPECT_EQ(count(core_bundle(plain, true), "JSON.parse('\"https\"')"), 1u);

  SecuritySettings frozen;
  frozen.freeze_prototype = true;
  const std::string& frozen_bundle = core_bundle(frozen, false);
  // freeze_prototype puts the freeze call first, directly inside the bundle's opening function.
  EXPECT_TRUE(frozen_bundle.starts_with(";(function () {\n  Object.freeze(Object.prototype)")) << frozen_bundle;
}

TEST(CoreBundle, DefinesTheDispatchFunctionTheShellCalls) {
  const std::string& bundle = core_bundle({}, false);
  EXPECT_NE(bundle.find(kListenersFunctionName), std::string::npos);
  EXPECT_NE(bundle.find(kListenersObjectName), std::string::npos);
}

}  // namespace
}  // namespace norva::bridge
