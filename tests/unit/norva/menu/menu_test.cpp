/*
 * Tests the menu helpers on their own: how a stored label becomes shown text, how key equivalents
 * are normalized, what make_predefined fills in for each kind, and that generated menu identifiers
 * never repeat or clash with the fixed ones.
 */
#include "norva/menu/menu.hpp"

#include <gtest/gtest.h>

#include <set>

namespace norva::menu {
namespace {

// A single ampersand is dropped, a doubled one shows as one, and "[~~]" shows as one too. Pairs
// are read left to right, so "A&&&B" keeps one ampersand from the pair and drops the last, and
// "&&&&" gives two.
TEST(ShownLabel, FollowsTheAmpersandRule) {
  struct Case {
    std::string_view stored;
    std::string_view shown;
  };
  const Case cases[] = {
      {"&Copy", "Copy"},
      {"Cu&t", "Cut"},
      {"Select &All", "Select All"},
      {"C&lose Window", "Close Window"},
      {"Undo", "Undo"},
      {"", ""},
      {"Salt && Pepper", "Salt & Pepper"},
      {"A&&&B", "A&B"},
      {"&&&&", "&&"},
      {"[~~]", "&"},
      {"x[~~]&y&&", "x&y&"},
      {"&", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shown_label(c.stored), c.shown) << c.stored;
}

// make lowercases the key and turns Meta into Command; Meta together with Command collapses to
// plain Command, and Meta never survives.
TEST(KeyEquivalent, MetaBecomesCommandAndTheKeyIsLowerCase) {
  struct Case {
    char key;
    Modifiers given;
    std::string_view key_text;
    Modifiers expected;
  };
  const Case cases[] = {
      {'F', Modifier::Control | Modifier::Meta, "f", Modifier::Control | Modifier::Command},
      {'c', Modifier::Command, "c", Modifier::Command},
      {'Z', Modifier::Shift | Modifier::Command, "z", Modifier::Shift | Modifier::Command},
      {'h', Modifier::Meta | Modifier::Command, "h", Modifier::Command},
      {'q', {}, "q", {}},
  };
  for (const Case& c : cases) {
    KeyEquivalent key = KeyEquivalent::make(c.key, c.given);
    EXPECT_EQ(key.key, c.key_text);
    EXPECT_EQ(key.modifiers, c.expected) << c.key;
    EXPECT_FALSE(key.modifiers.has(Modifier::Meta));
  }
}

// The name passes through the same ampersand rule before insertion, and kinds whose label has no
// name ignore it.
TEST(MakePredefined, PutsTheApplicationNameIntoHideQuitAndAbout) {
  struct Case {
    PredefinedKind kind;
    std::string_view name;
    std::string_view label;
  };
  const Case cases[] = {
      {PredefinedKind::Hide, "Quillmarsh", "Hide Quillmarsh"},
      {PredefinedKind::Quit, "Q&M", "Quit QM"},
      {PredefinedKind::About, "Q&&M", "About Q&M"},
      {PredefinedKind::About, "Q[~~]M", "About Q&M"},
      {PredefinedKind::Quit, "", "Quit "},
      {PredefinedKind::Copy, "Ignored", "Copy"},
  };
  for (const Case& c : cases) EXPECT_EQ(make_predefined(c.kind, c.name).label, c.label);
}

// The Services submenu starts empty and gets its own identifier, distinct from the item's.
TEST(MakePredefined, OnlyServicesCarriesASubmenuAndOnlyAboutDetails) {
  MenuItem services = make_predefined(PredefinedKind::Services);
  ASSERT_NE(services.submenu, nullptr);
  EXPECT_TRUE(services.submenu->items.empty());
  EXPECT_NE(services.submenu->id, services.id);

  AboutDetails details;
  details.name = "N";
  EXPECT_TRUE(make_predefined(PredefinedKind::About, "", details).about.has_value());
  EXPECT_FALSE(make_predefined(PredefinedKind::Copy, "", details).about.has_value());
  EXPECT_EQ(make_predefined(PredefinedKind::Copy).submenu, nullptr);
}

// A thousand calls check that the counter never repeats and never lands on the Window or Help
// constant.
TEST(MenuIds, AreUniqueAndNeverAFixedOne) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string id = next_menu_id();
    EXPECT_NE(id, kWindowMenuId);
    EXPECT_NE(id, kHelpMenuId);
    EXPECT_TRUE(seen.insert(id).second) << id;
  }
}

}  // namespace
}  // namespace norva::menu
