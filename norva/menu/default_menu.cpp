/*
 * Builds the shell's default menu bar as a plain model. Each item and submenu takes its identifier
 * from next_menu_id at the moment it is made, so the order of construction, not the bar's
 * left-to-right order, decides the numbers; Window and Help use the fixed identifiers instead. The
 * submenus are built as locals and then moved into the bar in display order.
 */
#include "norva/menu/default_menu.hpp"

#include <utility>

namespace norva::menu {
namespace {

using K = PredefinedKind;

Submenu make_submenu(std::string id, std::string title, std::vector<MenuItem> items) {
  return Submenu{std::move(id), std::move(title), true, std::move(items)};
}

// The items in the order given, each made (and so numbered) in that order.
std::vector<MenuItem> make_items(std::initializer_list<K> kinds, std::string_view application_name = {}) {
  std::vector<MenuItem> items;
  items.reserve(kinds.size());
  for (K kind : kinds) items.push_back(make_predefined(kind, application_name));
  return items;
}

}  // namespace

AboutDetails default_about_details(const ProductInfo& product, const BundleSettings& bundle) {
  AboutDetails details;
  details.name = product.name;
  details.version = product.version.to_string();
  details.copyright = bundle.copyright;
  // authors stays unset when the bundle names no author; otherwise it holds just that one name.
  if (bundle.author) details.authors = std::vector<std::string>{*bundle.author};
  return details;
}

std::expected<MenuBar, std::string> build_default_menu_bar(std::string_view application_name,
                                                           const ProductInfo& product,
                                                           const BundleSettings& bundle) {
  // The creation order differs from the bar's order: window and help first.
  Submenu window = make_submenu(std::string(kWindowMenuId), "Window",
                                make_items({K::Minimize, K::Maximize, K::Separator, K::CloseWindow}));
  Submenu help = make_submenu(std::string(kHelpMenuId), "Help", {});

  std::vector<MenuItem> app_items;
  // About is made before the other application items, so it takes their first identifier; on a
  // fresh counter the Window items take 1 to 4 (Help draws none) and About takes 5.
  app_items.push_back(make_predefined(K::About, application_name, default_about_details(product, bundle)));
  for (MenuItem& item : make_items({K::Separator, K::Services, K::Separator, K::Hide, K::HideOthers,
                                    K::Separator, K::Quit},
                                   application_name)) {
    app_items.push_back(std::move(item));
  }
  // The submenu's identifier is drawn after its items', including the two a Services item takes
  // for itself and for its empty submenu.
  Submenu application = make_submenu(next_menu_id(), product.name, std::move(app_items));

  std::vector<MenuItem> file_items = make_items({K::CloseWindow});
  Submenu file = make_submenu(next_menu_id(), "File", std::move(file_items));
  std::vector<MenuItem> edit_items =
      make_items({K::Undo, K::Redo, K::Separator, K::Cut, K::Copy, K::Paste, K::SelectAll});
  Submenu edit = make_submenu(next_menu_id(), "Edit", std::move(edit_items));
  std::vector<MenuItem> view_items = make_items({K::FullScreen});
  Submenu view = make_submenu(next_menu_id(), "View", std::move(view_items));

  MenuBar bar;
  // Drawn last, the bar's identifier is the highest of this build; MenuRegistry::install stores
  // the bar under it.
  bar.id = next_menu_id();
  bar.submenus.reserve(6);
  for (Submenu* menu : {&application, &file, &edit, &view, &window, &help}) {
    bar.submenus.push_back(std::move(*menu));
  }
  return bar;
}

}  // namespace norva::menu
