/*
 * Tests MenuRegistry against a fake platform whose calls list logs each registration as a kind
 * word followed by an identifier. Installing registers the main bar first, then the Window, Help
 * and Services menus only when the bar has them; a failed main registration stops the sequence and
 * leaves no current bar. Bars are kept by identifier as shared const pointers, and installing
 * under an existing identifier replaces both the stored bar and the current one.
 */
#include "norva/menu/registry.hpp"

#include <gtest/gtest.h>

#include "norva/menu/default_menu.hpp"
#include "tests/unit/support/fake_platform.hpp"

namespace norva::menu {
namespace {

using RecordingPlatform = norva::testing::FakePlatform;

ProductInfo product() { return ProductInfo{"Quillmarsh", SemanticVersion{0, 1, 0, "", ""}, "", "", ""}; }

// One Copy menu and no Window, Help or Services menu, so only the main registration can apply.
MenuBar bar_without_fixed_menus() {
  MenuBar bar;
  bar.id = next_menu_id();
  bar.submenus.push_back(Submenu{next_menu_id(), "Only", true, {make_predefined(PredefinedKind::Copy)}});
  return bar;
}

TEST(MenuRegistry, InstallsTheDefaultBarInOrder) {
  RecordingPlatform platform;
  MenuRegistry registry;
  ASSERT_TRUE(registry.install_default(platform.application_name(), platform, product(), BundleSettings{}).has_value());

  std::shared_ptr<const MenuBar> current = registry.current();
  ASSERT_NE(current, nullptr);
  EXPECT_EQ(registry.find(current->id), current);
  ASSERT_NE(current->services_menu(), nullptr);
  // The Window and Help entries spell the fixed identifiers out literally, so changing those
  // constants breaks this list.
  const std::vector<std::string> expected = {
      "main " + current->id,
      "windows __norva_window_menu__",
      "help __norva_help_menu__",
      "services " + current->services_menu()->id,
  };
  EXPECT_EQ(platform.calls, expected);
}

TEST(MenuRegistry, LabelsUseTheApplicationNameGiven) {
  RecordingPlatform platform;
  MenuRegistry registry;
  // The system reports none; the title still has the product's name.
  ASSERT_TRUE(registry.install_default("", platform, product(), BundleSettings{}).has_value());
  const Submenu& app = registry.current()->submenus[0];
  EXPECT_EQ(app.title, "Quillmarsh");
  EXPECT_EQ(app.items[0].label, "About ");
  EXPECT_EQ(app.items[7].label, "Quit ");
}

TEST(MenuRegistry, AFailedMainMenuEndsTheSequence) {
  RecordingPlatform platform;
  platform.main_menu_error = "no menu bar";
  MenuRegistry registry;
  auto result = registry.install_default(platform.application_name(), platform, product(), BundleSettings{});
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "no menu bar");
  // Only the failed main call is logged; none of the later registrations run.
  EXPECT_EQ(platform.calls.size(), 1u);
  EXPECT_EQ(registry.current(), nullptr);
}

TEST(MenuRegistry, SkipsRegistrationsTheBarHasNoMenuFor) {
  RecordingPlatform platform;
  MenuRegistry registry;
  MenuBar bar = bar_without_fixed_menus();
  std::string id = bar.id;
  ASSERT_TRUE(registry.install(platform, std::move(bar)).has_value());
  EXPECT_EQ(platform.calls, std::vector<std::string>{"main " + id});
  EXPECT_EQ(registry.current()->id, id);
}

TEST(MenuRegistry, ReplacesTheBarKeptUnderTheSameIdentifier) {
  RecordingPlatform platform;
  MenuRegistry registry;
  MenuBar first = bar_without_fixed_menus();
  MenuBar second = bar_without_fixed_menus();
  second.id = first.id;
  second.submenus[0].title = "Second";
  ASSERT_TRUE(registry.install(platform, first).has_value());
  std::weak_ptr<const MenuBar> old = registry.current();
  ASSERT_TRUE(registry.install(platform, second).has_value());

  // A weak pointer expires only when no shared owner is left, so this shows the registry kept no
  // other reference to the first bar.
  EXPECT_TRUE(old.expired());  // released from the store and the current record
  EXPECT_EQ(registry.find(first.id)->submenus[0].title, "Second");
  EXPECT_EQ(registry.current(), registry.find(first.id));
  // An unknown identifier gives a null pointer rather than an error.
  EXPECT_EQ(registry.find("unknown"), nullptr);
}

}  // namespace
}  // namespace norva::menu
