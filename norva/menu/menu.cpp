/*
 * Implements the menu model's helpers: labels with mnemonic marks stripped, key equivalents
 * normalised to Command, process-wide identifiers, and searches over a built bar. make_predefined
 * joins these, reading the kinds table for one kind and turning that row into a finished MenuItem
 * with a fresh identifier.
 */
#include "norva/menu/menu.hpp"

#include <atomic>
#include <cctype>

namespace norva::menu {
namespace {

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is not scanned again; "&&&&" with "&&" becomes "[~~][~~]".
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// Declared ahead because the two find_in overloads call each other.
const Submenu* find_in(const std::vector<MenuItem>& items, std::string_view id);

// Depth-first: a submenu matches before any submenu nested in its items, and only items that carry
// a submenu are descended into.
const Submenu* find_in(const Submenu& menu, std::string_view id) {
  if (menu.id == id) return &menu;
  return find_in(menu.items, id);
}

const Submenu* find_in(const std::vector<MenuItem>& items, std::string_view id) {
  for (const MenuItem& item : items) {
    if (!item.submenu) continue;
    if (const Submenu* found = find_in(*item.submenu, id)) return found;
  }
  return nullptr;
}

template <class Match>
const MenuItem* first_item(const MenuBar& bar, Match match) {
  for (const Submenu& menu : bar.submenus) {
    for (const MenuItem& item : menu.items) {
      if (match(item)) return &item;
    }
  }
  return nullptr;
}

}  // namespace

KeyEquivalent KeyEquivalent::make(char key, Modifiers modifiers) {
  if (modifiers.has(Modifier::Meta)) modifiers = modifiers.without(Modifier::Meta) | Modifier::Command;
  // The cast to unsigned char keeps tolower defined for negative chars; FullScreen's 'f' with
  // Control|Meta becomes "f" with Control|Command.
  return {std::string(1, static_cast<char>(std::tolower(static_cast<unsigned char>(key)))), modifiers};
}

std::string shown_label(std::string_view stored) {
  std::string label(stored);
  // "&&" is parked as "[~~]" so erasing single "&" spares it; "A && B" becomes "A [~~] B", then "A
  // B" keeps no stray mark, and finally "A & B".
  replace_all(label, "&&", "[~~]");
  std::erase(label, '&');
  replace_all(label, "[~~]", "&");
  return label;
}

std::string next_menu_id() {
  // Plain numbers cannot meet the fixed identifiers, which are not numeric.
  static std::atomic<std::uint64_t> counter{0};
  // Adding one makes the first identifier "1"; relaxed order is enough since fetch_add alone keeps
  // each value unique.
  return std::to_string(counter.fetch_add(1, std::memory_order_relaxed) + 1);
}

const Submenu* MenuBar::find_submenu(std::string_view wanted) const {
  for (const Submenu& menu : submenus) {
    if (const Submenu* found = find_in(menu, wanted)) return found;
  }
  return nullptr;
}

const Submenu* MenuBar::services_menu() const {
  const MenuItem* item = first_item(*this, [](const MenuItem& i) {
    return i.kind == PredefinedKind::Services && i.submenu;
  });
  return item ? item->submenu.get() : nullptr;
}

const AboutDetails* MenuBar::about_details() const {
  const MenuItem* item = first_item(*this, [](const MenuItem& i) { return i.kind == PredefinedKind::About; });
  // Only the first About item counts: if it carries no details the result is null even when a
  // later About item has them.
  return item && item->about ? &*item->about : nullptr;
}

MenuItem make_predefined(PredefinedKind kind, std::string_view application_name,
                         std::optional<AboutDetails> about) {
  const KindInfo& info = kind_info(kind);
  MenuItem item;
  item.id = next_menu_id();
  item.kind = kind;
  std::string stored(info.stored_label);
  // The name is joined before shown_label runs, so an "&" in the name is treated as a mark too;
  // "Quit " plus "App" shows "Quit App".
  if (info.appends_application_name) stored += application_name;
  item.label = shown_label(stored);
  if (info.key != '\0') item.key = KeyEquivalent::make(info.key, info.modifiers);
  item.action = info.action;
  if (kind == PredefinedKind::About) item.about = std::move(about);
  // A Services item consumes two identifiers, its own and its empty submenu's.
  if (kind == PredefinedKind::Services) item.submenu = std::make_shared<const Submenu>(Submenu{next_menu_id()});
  return item;
}

}  // namespace norva::menu
