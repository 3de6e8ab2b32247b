#pragma once
// The platform-free menu model: the predefined item kinds with their labels,
// key equivalents and actions, the About details, and the bar's structure.
// A backend turns a MenuBar into native menus; nothing here touches one.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norva/config/product_info.hpp"

namespace norva::menu {

// What choosing an item asks the platform to do.
enum class Action : std::uint8_t {
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Zoom,
  ToggleFullScreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  BringAllToFront,
  None,
};

// The predefined kinds, in the shell's order.
enum class PredefinedKind : std::uint8_t {
  Separator,
  Copy,
  Cut,
  Paste,
  SelectAll,
  Undo,
  Redo,
  Minimize,
  Maximize,
  FullScreen,
  Hide,
  HideOthers,
  ShowAll,
  CloseWindow,
  Quit,
  About,
  Services,
  BringAllToFront,
  None,
};

// Meta is the platform-neutral primary modifier; a KeyEquivalent never holds
// it, it holds Command instead.
enum class Modifier : std::uint8_t { Shift = 1, Control = 2, Option = 4, Command = 8, Meta = 16 };

class Modifiers {
 public:
  constexpr Modifiers() = default;
  constexpr Modifiers(Modifier m) : bits_(static_cast<std::uint8_t>(m)) {}
  constexpr Modifiers operator|(Modifiers other) const { return from_bits(bits_ | other.bits_); }
  constexpr Modifiers without(Modifier m) const { return from_bits(bits_ & ~static_cast<std::uint8_t>(m)); }
  constexpr bool has(Modifier m) const { return (bits_ & static_cast<std::uint8_t>(m)) != 0; }
  constexpr bool empty() const { return bits_ == 0; }
  constexpr bool operator==(const Modifiers&) const = default;

 private:
  static constexpr Modifiers from_bits(int bits) {
    Modifiers m;
    m.bits_ = static_cast<std::uint8_t>(bits);
    return m;
  }
  std::uint8_t bits_ = 0;
};

constexpr Modifiers operator|(Modifier a, Modifier b) { return Modifiers(a) | b; }

struct KeyEquivalent {
  std::string key;  // one lower-case character
  Modifiers modifiers;  // from Command, Shift, Option, Control

  // Lower-cases the key and turns Meta into Command.
  static KeyEquivalent make(char key, Modifiers modifiers);
  bool operator==(const KeyEquivalent&) const = default;
};

// One row of the kinds table.
struct KindInfo {
  PredefinedKind kind;
  std::string_view stored_label;  // for hide, quit and about: the text before the application name
  bool appends_application_name;
  char key;             // '\0' when the kind has no key equivalent
  Modifiers modifiers;  // as defined, possibly with Meta
  Action action;
};

inline constexpr std::array<KindInfo, 19> kKinds = {{
    {PredefinedKind::Separator, "", false, '\0', {}, Action::None},
    {PredefinedKind::Copy, "&Copy", false, 'c', Modifier::Command, Action::Copy},
    {PredefinedKind::Cut, "Cu&t", false, 'x', Modifier::Command, Action::Cut},
    {PredefinedKind::Paste, "&Paste", false, 'v', Modifier::Command, Action::Paste},
    {PredefinedKind::SelectAll, "Select &All", false, 'a', Modifier::Command, Action::SelectAll},
    {PredefinedKind::Undo, "Undo", false, 'z', Modifier::Command, Action::Undo},
    {PredefinedKind::Redo, "Redo", false, 'z', Modifier::Shift | Modifier::Command, Action::Redo},
    {PredefinedKind::Minimize, "&Minimize", false, 'm', Modifier::Command, Action::Minimize},
    {PredefinedKind::Maximize, "Zoom", false, '\0', {}, Action::Zoom},
    {PredefinedKind::FullScreen, "Toggle Full Screen", false, 'f', Modifier::Control | Modifier::Meta,
     Action::ToggleFullScreen},
    {PredefinedKind::Hide, "Hide ", true, 'h', Modifier::Command, Action::Hide},
    {PredefinedKind::HideOthers, "Hide Others", false, 'h', Modifier::Option | Modifier::Command,
     Action::HideOthers},
    {PredefinedKind::ShowAll, "Show All", false, '\0', {}, Action::ShowAll},
    {PredefinedKind::CloseWindow, "C&lose Window", false, 'w', Modifier::Command, Action::CloseWindow},
    {PredefinedKind::Quit, "Quit ", true, 'q', Modifier::Command, Action::Quit},
    {PredefinedKind::About, "About ", true, '\0', {}, Action::About},
    {PredefinedKind::Services, "Services", false, '\0', {}, Action::None},
    {PredefinedKind::BringAllToFront, "Bring All to Front", false, '\0', {}, Action::BringAllToFront},
    {PredefinedKind::None, "", false, '\0', {}, Action::None},
}};

// kind_info indexes the table by kind.
static_assert([] {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}());

constexpr const KindInfo& kind_info(PredefinedKind kind) { return kKinds[static_cast<std::size_t>(kind)]; }

// The label as shown: a single "&" marks a mnemonic and goes, "&&" shows as
// one "&" (and so does the text "[~~]").
std::string shown_label(std::string_view stored);

// Optional details of an About item, in the shell's order.
struct AboutDetails {
  std::optional<std::string> name;
  std::optional<std::string> version;
  std::optional<std::string> short_version;
  std::optional<std::vector<std::string>> authors;
  std::optional<std::string> comments;
  std::optional<std::string> copyright;
  std::optional<std::string> license;
  std::optional<std::string> website;
  std::optional<std::string> website_label;
  std::optional<std::string> credits;
  std::optional<RgbaIcon> icon;
};

inline constexpr std::string_view kWindowMenuId = "__norva_window_menu__";
inline constexpr std::string_view kHelpMenuId = "__norva_help_menu__";

// A new identifier, unique within the process and never one of the fixed ones.
std::string next_menu_id();

struct Submenu;

struct MenuItem {
  std::string id;
  PredefinedKind kind = PredefinedKind::None;
  std::string label;  // as shown
  std::optional<KeyEquivalent> key;
  Action action = Action::None;
  bool enabled = true;
  std::optional<AboutDetails> about;        // About items only
  std::shared_ptr<const Submenu> submenu;  // Services: the menu it carries
};

struct Submenu {
  std::string id;
  std::string title;
  bool enabled = true;
  std::vector<MenuItem> items;
};

struct MenuBar {
  std::string id;
  std::vector<Submenu> submenus;

  // The submenu with this identifier, at any depth; null when there is none.
  const Submenu* find_submenu(std::string_view id) const;
  // The submenu carried by the first Services item; null when there is none.
  const Submenu* services_menu() const;
  // The details of the first About item; null when there is none or it has none.
  const AboutDetails* about_details() const;
};

// A predefined item with a new identifier. The application name goes into
// the hide, quit and about labels; a Services item gets a new empty submenu.
MenuItem make_predefined(PredefinedKind kind, std::string_view application_name = {},
                         std::optional<AboutDetails> about = std::nullopt);

}  // namespace norva::menu
