/*
 * Checks the default menu bar built from an application name, product info and bundle settings:
 * the exact submenus and items in order, how the name reaches the labels, which identifiers are
 * fixed and which are generated, the order generated ones are handed out in, and what the About
 * details carry. Every bar test goes through default_bar, and kExpectedBar drives the structural
 * check. Generated identifiers are decimal strings from one counter, so one test reads creation
 * order straight from them.
 */
#include "norva/menu/default_menu.hpp"

#include <gtest/gtest.h>

#include <set>

namespace norva::menu {
namespace {

// Shared product; its version 0, 1, 0 with empty extra fields is what the About details later
// render as "0.1.0".
ProductInfo quillmarsh_product() {
  return ProductInfo{"Quillmarsh", SemanticVersion{0, 1, 0, "", ""}, "Quillmarsh", "Quillmarsh desktop wrapper",
                     "quillmarsh-desktop"};
}

// EXPECT is used rather than ASSERT because gtest's fatal assertions need a void function; on
// failure the empty MenuBar makes the callers' size checks fail instead of reading a missing bar.
MenuBar default_bar(std::string_view application_name = "Quillmarsh", const BundleSettings& bundle = {}) {
  auto bar = build_default_menu_bar(application_name, quillmarsh_product(), bundle);
  EXPECT_TRUE(bar.has_value());
  return bar ? std::move(*bar) : MenuBar{};
}

// The modifiers field is only compared when key is set, so entries without a key leave it empty.
struct ExpectedItem {
  PredefinedKind kind;
  std::string_view label;
  std::optional<std::string_view> key;  // none when the item has no key equivalent
  Modifiers modifiers;
  Action action;
};

struct ExpectedMenu {
  std::string_view title;
  std::vector<ExpectedItem> items;
};

using K = PredefinedKind;
constexpr Modifiers kCmd = Modifier::Command;

// Six submenus in display order with 8, 1, 7, 1, 4 and 0 items, 21 in all; separators carry an
// empty label and Action::None, and Zoom has no key equivalent.
const ExpectedMenu kExpectedBar[] = {
    {"Quillmarsh",
     {
         {K::About, "About Quillmarsh", std::nullopt, {}, Action::About},
         {K::Separator, "", std::nullopt, {}, Action::None},
         {K::Services, "Services", std::nullopt, {}, Action::None},
         {K::Separator, "", std::nullopt, {}, Action::None},
         {K::Hide, "Hide Quillmarsh", "h", kCmd, Action::Hide},
         {K::HideOthers, "Hide Others", "h", Modifier::Option | Modifier::Command, Action::HideOthers},
         {K::Separator, "", std::nullopt, {}, Action::None},
         {K::Quit, "Quit Quillmarsh", "q", kCmd, Action::Quit},
     }},
    {"File", {{K::CloseWindow, "Close Window", "w", kCmd, Action::CloseWindow}}},
    {"Edit",
     {
         {K::Undo, "Undo", "z", kCmd, Action::Undo},
         {K::Redo, "Redo", "z", Modifier::Shift | Modifier::Command, Action::Redo},
         {K::Separator, "", std::nullopt, {}, Action::None},
         {K::Cut, "Cut", "x", kCmd, Action::Cut},
         {K::Copy, "Copy", "c", kCmd, Action::Copy},
         {K::Paste, "Paste", "v", kCmd, Action::Paste},
         {K::SelectAll, "Select All", "a", kCmd, Action::SelectAll},
     }},
    {"View",
     {{K::FullScreen, "Toggle Full Screen", "f", Modifier::Control | Modifier::Command, Action::ToggleFullScreen}}},
    {"Window",
     {
         {K::Minimize, "Minimize", "m", kCmd, Action::Minimize},
         {K::Maximize, "Zoom", std::nullopt, {}, Action::Zoom},
         {K::Separator, "", std::nullopt, {}, Action::None},
         {K::CloseWindow, "Close Window", "w", kCmd, Action::CloseWindow},
     }},
    {"Help", {}},
};

TEST(DefaultMenuBar, HoldsEverySubmenuAndItemInOrder) {
  MenuBar bar = default_bar();
  ASSERT_EQ(bar.submenus.size(), std::size(kExpectedBar));
  for (std::size_t m = 0; m < bar.submenus.size(); ++m) {
    const Submenu& menu = bar.submenus[m];
    const ExpectedMenu& want = kExpectedBar[m];
    SCOPED_TRACE(std::string(want.title));
    EXPECT_EQ(menu.title, want.title);
    EXPECT_TRUE(menu.enabled);
    ASSERT_EQ(menu.items.size(), want.items.size());
    for (std::size_t i = 0; i < menu.items.size(); ++i) {
      const MenuItem& item = menu.items[i];
      const ExpectedItem& w = want.items[i];
      SCOPED_TRACE("item " + std::to_string(i));
      EXPECT_EQ(item.kind, w.kind);
      EXPECT_EQ(item.label, w.label);
      EXPECT_EQ(item.action, w.action);
      EXPECT_TRUE(item.enabled);
      if (w.key) {
        ASSERT_TRUE(item.key.has_value());
        EXPECT_EQ(item.key->key, *w.key);
        EXPECT_EQ(item.key->modifiers, w.modifiers);
      } else {
        EXPECT_FALSE(item.key.has_value());
      }
      // Only the Services item owns a submenu and only the About item carries About details; every
      // other kind must have neither.
      EXPECT_EQ(item.submenu != nullptr, item.kind == K::Services);
      EXPECT_EQ(item.about.has_value(), item.kind == K::About);
    }
  }
}

// Both kinds are checked by kind and by label, so renaming the kind alone cannot hide them.
TEST(DefaultMenuBar, LeavesOutShowAllAndBringAllToFront) {
  MenuBar bar = default_bar();
  for (const Submenu& menu : bar.submenus) {
    for (const MenuItem& item : menu.items) {
      EXPECT_NE(item.kind, K::ShowAll);
      EXPECT_NE(item.kind, K::BringAllToFront);
      EXPECT_NE(item.label, "Show All");
      EXPECT_NE(item.label, "Bring All to Front");
    }
  }
}

// Labels run the platform-supplied name through the ampersand rule, while the app menu title stays
// the product's name. For "Fish & Chips" the lone ampersand is dropped, leaving two spaces; "&&"
// becomes one ampersand, as does the "[~~]" marker; an empty name keeps the trailing space.
TEST(DefaultMenuBar, ApplicationNameComesFromThePlatformAndTitleFromTheProduct) {
  struct Case {
    std::string_view application_name;
    std::string_view about, hide, quit;
  };
  const Case cases[] = {
      {"", "About ", "Hide ", "Quit "},
      {"Fish & Chips", "About Fish  Chips", "Hide Fish  Chips", "Quit Fish  Chips"},
      {"Fish && Chips", "About Fish & Chips", "Hide Fish & Chips", "Quit Fish & Chips"},
      {"[~~]Q", "About &Q", "Hide &Q", "Quit &Q"},
  };
  for (const Case& c : cases) {
    MenuBar bar = default_bar(c.application_name);
    const Submenu& app = bar.submenus[0];
    EXPECT_EQ(app.title, "Quillmarsh");
    EXPECT_EQ(app.items[0].label, c.about);
    EXPECT_EQ(app.items[4].label, c.hide);
    EXPECT_EQ(app.items[7].label, c.quit);
  }
}

// Window and Help sit at positions 4 and 5 with the fixed constants, and find_submenu returns
// pointers into the bar's own vector, reaching even the Services menu nested under an item.
TEST(DefaultMenuBar, HasTheFixedWindowAndHelpIdentifiersAndUniqueOthers) {
  MenuBar bar = default_bar();
  EXPECT_EQ(bar.submenus[4].id, kWindowMenuId);
  EXPECT_EQ(bar.submenus[5].id, kHelpMenuId);
  EXPECT_EQ(bar.find_submenu(kWindowMenuId), &bar.submenus[4]);
  EXPECT_EQ(bar.find_submenu(kHelpMenuId), &bar.submenus[5]);
  ASSERT_NE(bar.services_menu(), nullptr);
  EXPECT_EQ(bar.find_submenu(bar.services_menu()->id), bar.services_menu());

  // Generated identifiers are unique within a bar and across bars.
  std::vector<std::string> generated;
  MenuBar second = default_bar();
  for (const MenuBar* b : {&bar, &second}) {
    generated.push_back(b->id);
    for (const Submenu& menu : b->submenus) {
      // The fixed Window and Help identifiers repeat in both bars, so only generated ones are
      // collected.
      if (menu.id != kWindowMenuId && menu.id != kHelpMenuId) generated.push_back(menu.id);
      for (const MenuItem& item : menu.items) {
        generated.push_back(item.id);
        if (item.submenu) generated.push_back(item.submenu->id);
      }
    }
  }
  EXPECT_EQ(std::set<std::string>(generated.begin(), generated.end()).size(), generated.size());
  // Per bar: one bar id, four generated menu ids, 8 + 1 + 7 + 1 + 4 + 0 = 21 item ids and one
  // Services menu id, 27 in all, 54 for two bars.
  EXPECT_EQ(generated.size(), 2u * (1 + 4 + 21 + 1));  // bar, four menus, 21 items, services menu
}

TEST(DefaultMenuBar, CreatesWindowAndHelpFirstAndTheBarLast) {
  // Generated identifiers count up, so they show the order of creation.
  MenuBar bar = default_bar();
  auto number = [](const std::string& id) { return std::stoull(id); };
  const Submenu& app = bar.submenus[0];
  const Submenu& window = bar.submenus[4];
  std::vector<std::string> created;
  // Expected order: Window items first, then the app menu's items with the Services submenu right
  // after its item, then the app menu, then File, Edit and View each after their items, and the
  // bar last; Help has no items and a fixed id, so it adds no numbers.
  for (const MenuItem& item : window.items) created.push_back(item.id);
  created.push_back(app.items[0].id);  // about
  created.push_back(app.items[1].id);
  created.push_back(app.items[2].id);  // services, then the menu it carries
  created.push_back(app.items[2].submenu->id);
  for (std::size_t i = 3; i < app.items.size(); ++i) created.push_back(app.items[i].id);
  created.push_back(app.id);
  for (std::size_t m = 1; m <= 3; ++m) {
    for (const MenuItem& item : bar.submenus[m].items) created.push_back(item.id);
    created.push_back(bar.submenus[m].id);
  }
  created.push_back(bar.id);
  // Each identifier must be exactly one more than the one before, so nothing else may be created
  // in between; the streamed index shows where the run broke.
  for (std::size_t i = 1; i < created.size(); ++i) {
    EXPECT_EQ(number(created[i]), number(created[i - 1]) + 1) << i;
  }
}

// With an empty bundle only the name and version are filled in; every optional field stays unset.
TEST(DefaultAboutDetails, HoldNameAndVersionOnlyWithoutBundleTexts) {
  MenuBar bar = default_bar();
  const AboutDetails* details = bar.about_details();
  ASSERT_NE(details, nullptr);
  EXPECT_EQ(details->name, "Quillmarsh");
  EXPECT_EQ(details->version, "0.1.0");
  EXPECT_FALSE(details->short_version);
  EXPECT_FALSE(details->authors);
  EXPECT_FALSE(details->comments);
  EXPECT_FALSE(details->copyright);
  EXPECT_FALSE(details->license);
  EXPECT_FALSE(details->website);
  EXPECT_FALSE(details->website_label);
  EXPECT_FALSE(details->credits);
  EXPECT_FALSE(details->icon);
}

TEST(DefaultAboutDetails, CarryTheBundlesCopyrightAndAuthorWhenSet) {
  BundleSettings bundle;
  bundle.copyright = "(c) Quillmarsh";
  bundle.author = "The Quillmarsh team";
  AboutDetails details = default_about_details(quillmarsh_product(), bundle);
  EXPECT_EQ(details.copyright, "(c) Quillmarsh");
  EXPECT_EQ(details.authors, std::vector<std::string>{"The Quillmarsh team"});
  EXPECT_EQ(details.name, "Quillmarsh");
  EXPECT_EQ(details.version, "0.1.0");

  BundleSettings author_only;
  author_only.author = "A";
  details = default_about_details(quillmarsh_product(), author_only);
  EXPECT_FALSE(details.copyright);
  EXPECT_EQ(details.authors, std::vector<std::string>{"A"});
}

}  // namespace
}  // namespace norva::menu
