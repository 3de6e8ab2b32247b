/*
 * Tests resolve_access. It looks up a command in the AccessAuthority's denied and allowed tables
 * and returns the allowed grants that fit the page origin and the window and web view labels, or
 * nothing. A local grant fits only pages of the local kind. A remote grant fits only pages its URL
 * pattern accepts. A matching denial removes access from a page whatever its labels say.
 */
#include "norva/check/access.hpp"

#include <gtest/gtest.h>

namespace norva::check {
namespace {

constexpr std::string_view kCommand = "plugin:window|close";

// A local grant carries no URL pattern. The scope id lets a test tell the returned grants apart.
CommandGrant local_grant(std::vector<std::string> windows, std::vector<std::string> webviews = {},
                         std::uint64_t scope = 0) {
  return {ExecutionContext{true, std::nullopt}, std::move(windows), std::move(webviews), scope};
}

CommandGrant remote_grant(std::string_view pattern, std::vector<std::string> windows,
                          std::vector<std::string> webviews = {}) {
  auto compiled = UrlPattern::compile(pattern);
  EXPECT_TRUE(compiled) << compiled.error();
  return {ExecutionContext{false, *compiled}, std::move(windows), std::move(webviews), std::nullopt};
}

class ResolveAccess : public ::testing::Test {
 protected:
  // The parsed page is kept in page_ because Origin holds a pointer to it. Pages with the norva:
  // scheme count as local, and all others as remote.
  Access resolve(std::string_view page, std::string_view window = "main", std::string_view webview = "main") {
    page_ = *Url::parse(page);
    OriginClass kind = page.starts_with("norva:") ? OriginClass::Local : OriginClass::Remote;
    return resolve_access(authority_, kCommand, window, webview, Origin{kind, &page_});
  }
  std::vector<std::uint64_t> scopes(const Access& access) {
    std::vector<std::uint64_t> out;
    // A grant with no scope id reads as 0.
    for (const CommandGrant& grant : *access) out.push_back(grant.scope_id.value_or(0));
    return out;
  }

  AccessAuthority authority_;
  Url page_;
};

constexpr const char* kLocalPage = "norva://localhost/";
constexpr const char* kRemotePage = "https://docs.example.com/a";

TEST_F(ResolveAccess, EmptyTablesGrantNothing) {
  EXPECT_FALSE(resolve(kLocalPage));
  EXPECT_FALSE(resolve(kRemotePage));
}

TEST_F(ResolveAccess, OriginKindsMatchTheirOwnContextsOnly) {
  authority_.allowed[std::string(kCommand)] = {local_grant({"*"}, {}, 1),
                                               remote_grant("https://*.example.com/*", {"*"})};
  auto local = resolve(kLocalPage);
  ASSERT_TRUE(local);
  EXPECT_EQ(scopes(local), (std::vector<std::uint64_t>{1}));

  auto remote = resolve(kRemotePage);
  ASSERT_TRUE(remote);
  ASSERT_EQ(remote->size(), 1u);
  EXPECT_FALSE(remote->front().context.local);

  // example.org is not under *.example.com, and the local grant never applies to a remote page.
  EXPECT_FALSE(resolve("https://example.org/a"));
}

TEST_F(ResolveAccess, DeniedComesBeforeAllowed) {
  authority_.allowed[std::string(kCommand)] = {local_grant({"*"}), remote_grant("https://*", {"*"})};
  authority_.denied[std::string(kCommand)] = {remote_grant("https://docs.example.com/*", {"nothing-matches"})};
  // The denial matches by origin alone, whatever its labels say.
  EXPECT_FALSE(resolve(kRemotePage));
  // A sibling host falls outside the denial's pattern. The local page is untouched by a denial
  // whose context is remote.
  EXPECT_TRUE(resolve("https://other.example.com/"));
  EXPECT_TRUE(resolve(kLocalPage));
}

TEST_F(ResolveAccess, LabelsMatchByGlobWebViewOrWindow) {
  // In the globs, * matches any run of characters, ? exactly one, and [mp] one of a set, and all
  // are case-sensitive. A grant applies when the window matches one of its window globs or the web
  // view matches one of its web view globs, and results keep table order. Traced: main/main fits
  // grant 1 by window and grant 4 by web view.
  authority_.allowed[std::string(kCommand)] = {
      local_grant({"main"}, {}, 1),
      local_grant({"settings-*"}, {}, 2),
      local_grant({}, {"preview?"}, 3),
      local_grant({"nowhere"}, {"[mp]ain"}, 4),
  };
  struct Case {
    const char* window;
    const char* webview;
    std::vector<std::uint64_t> scopes;  // empty: no access
  };
  const Case cases[] = {
      {"main", "main", {1, 4}},
      {"settings-2", "settings-2", {2}},
      {"other", "preview1", {3}},
      {"other", "pain", {4}},
      {"other", "preview", {}},
      {"Main", "other", {}},
  };
  for (const Case& c : cases) {
    auto access = resolve(kLocalPage, c.window, c.webview);
    if (c.scopes.empty()) {
      EXPECT_FALSE(access) << c.window << "/" << c.webview;
    } else {
      ASSERT_TRUE(access) << c.window << "/" << c.webview;
      EXPECT_EQ(scopes(access), c.scopes) << c.window << "/" << c.webview;
    }
  }
}

TEST_F(ResolveAccess, CommandAddressMatchesExactly) {
  authority_.allowed["plugin:window|close "] = {local_grant({"*"})};
  authority_.allowed["plugin:window|Close"] = {local_grant({"*"})};
  // A trailing space or a change of letter case makes a different command, so neither entry
  // applies.
  EXPECT_FALSE(resolve(kLocalPage));
}

TEST_F(ResolveAccess, RemoteContextWithoutPatternMatchesNothing) {
  authority_.allowed[std::string(kCommand)] = {
      CommandGrant{ExecutionContext{false, std::nullopt}, {"*"}, {"*"}, std::nullopt}};
  EXPECT_FALSE(resolve(kRemotePage));
  EXPECT_FALSE(resolve(kLocalPage));
}

}  // namespace
}  // namespace norva::check
