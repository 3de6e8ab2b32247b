/*
 * Turns the menu model into a GTK menu bar and shows the About dialog. make_menu and make_item
 * recurse through submenus, giving every item that has an action a heap ItemAction, which holds
 * the action and a shared copy of MenuTargets; on_activate passes it to perform, and free_action
 * deletes it when the handler goes. Key equivalents go into the caller's accel group.
 * on_window_key_press on the window routes them to the focused widget first. A single About dialog
 * is tracked in open_about through a weak pointer, and icon_pixbuf turns an RGBA icon into a
 * pixbuf for its logo.
 */
#include "norva/platform/gtk/menu_gtk.hpp"

#include <memory>
#include <string>
#include <vector>

namespace norva::platform::gtk {
namespace {

using menu::Action;
using menu::Modifier;

// The signal handler owns one of these per item. All items of a bar share the same targets, so the
// copy made in build_gtk_menu_bar lives as long as any item still holds it.
struct ItemAction {
  Action action;
  std::shared_ptr<const MenuTargets> targets;
};

// Flags are ORed together, so Command+Shift gives GDK_CONTROL_MASK | GDK_SHIFT_MASK, and an empty
// set gives 0.
GdkModifierType gdk_modifiers(menu::Modifiers modifiers) {
  int mask = 0;
  if (modifiers.has(Modifier::Command)) mask |= GDK_CONTROL_MASK;
  if (modifiers.has(Modifier::Shift)) mask |= GDK_SHIFT_MASK;
  if (modifiers.has(Modifier::Option)) mask |= GDK_MOD1_MASK;
  if (modifiers.has(Modifier::Control)) mask |= GDK_SUPER_MASK;
  return static_cast<GdkModifierType>(mask);
}

template <class Fn>
void for_each_application_window(Fn fn) {
  // The list is new and must be freed, but the windows in it are not referenced, so only the list
  // is freed at the end.
  GList* all = gtk_window_list_toplevels();
  for (GList* it = all; it != nullptr; it = it->next) {
    GtkWindow* window = GTK_WINDOW(it->data);
    // Popups and hidden windows are skipped.
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window))) {
      fn(window);
    }
  }
  g_list_free(all);
}

void edit(const MenuTargets& targets, const char* command) {
  if (targets.webview != nullptr) webkit_web_view_execute_editing_command(targets.webview, command);
}

// A window with no GdkWindow yet counts as not full screen, so the toggle then asks for full
// screen.
void toggle_full_screen(GtkWindow* window) {
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window));
  bool full = surface != nullptr && (gdk_window_get_state(surface) & GDK_WINDOW_STATE_FULLSCREEN) != 0;
  if (full) {
    gtk_window_unfullscreen(window);
  } else {
    gtk_window_fullscreen(window);
  }
}

// Actions on one window do nothing when targets.window is null. Hide, Show All and Bring All to
// Front act on every visible toplevel, not just targets.window.
void perform(const ItemAction& item) {
  const MenuTargets& t = *item.targets;
  GtkWindow* window = t.window;
  switch (item.action) {
    case Action::Copy: return edit(t, WEBKIT_EDITING_COMMAND_COPY);
    case Action::Cut: return edit(t, WEBKIT_EDITING_COMMAND_CUT);
    case Action::Paste: return edit(t, WEBKIT_EDITING_COMMAND_PASTE);
    case Action::SelectAll: return edit(t, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    case Action::Undo: return edit(t, WEBKIT_EDITING_COMMAND_UNDO);
    case Action::Redo: return edit(t, WEBKIT_EDITING_COMMAND_REDO);
    case Action::Minimize:
      if (window != nullptr) gtk_window_iconify(window);
      return;
    case Action::Zoom:
      if (window == nullptr) return;
      if (gtk_window_is_maximized(window)) {
        gtk_window_unmaximize(window);
      } else {
        gtk_window_maximize(window);
      }
      return;
    case Action::ToggleFullScreen:
      if (window != nullptr) toggle_full_screen(window);
      return;
    case Action::CloseWindow:
      // A normal close, so the window's own close path decides.
      if (window != nullptr) gtk_window_close(window);
      return;
    case Action::Hide:
      for_each_application_window(gtk_window_iconify);
      return;
    case Action::ShowAll:
    case Action::BringAllToFront:
      for_each_application_window(gtk_window_present);
      return;
    case Action::Quit:
      if (t.quit) t.quit();
      return;
    case Action::About:
      if (t.about) t.about();
      return;
    case Action::HideOthers:  // other applications are not ours to hide here
    case Action::None:
      return;
  }
}

void on_activate(GtkMenuItem*, gpointer data) { perform(*static_cast<const ItemAction*>(data)); }

void free_action(gpointer data, GClosure*) { delete static_cast<ItemAction*>(data); }

// A key that is one of the bar's key equivalents goes to the page first, as
// in a browser; the web view hands back what the page leaves unhandled, and
// only then does the menu item run. Other keys take GTK's usual path.
gboolean on_window_key_press(GtkWidget* widget, GdkEventKey* event, gpointer accel_group) {
  // Lock keys such as Caps Lock are masked out so they do not stop a match. The keyval is lowered,
  // so Ctrl+Shift+C arrives as 'C' and is looked up as 'c'.
  auto mods = static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
  guint matches = 0;
  gtk_accel_group_query(GTK_ACCEL_GROUP(accel_group), gdk_keyval_to_lower(event->keyval), mods, &matches);
  if (matches == 0) return FALSE;
  GtkWindow* window = GTK_WINDOW(widget);
  // Returning TRUE stops GTK's default key handling, which would run accelerators before the
  // focused widget sees the key.
  if (!gtk_window_propagate_key_event(window, event)) gtk_window_activate_key(window, event);
  return TRUE;
}

// Declared ahead because make_item calls it for an item's submenu.
GtkWidget* make_menu(const menu::Submenu& submenu, GtkAccelGroup* accel_group,
                     const std::shared_ptr<const MenuTargets>& targets);

GtkWidget* make_item(const menu::MenuItem& item, GtkAccelGroup* accel_group,
                     const std::shared_ptr<const MenuTargets>& targets) {
  // A separator ignores the item's label, key and action.
  if (item.kind == menu::PredefinedKind::Separator) return gtk_separator_menu_item_new();
  // Labels are shown as they stand: no mnemonics, the "&" rule already ran.
  GtkWidget* widget = gtk_menu_item_new_with_label(item.label.c_str());
  gtk_widget_set_sensitive(widget, item.enabled);
  if (item.submenu) gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), make_menu(*item.submenu, accel_group, targets));
  if (item.key && !item.key->key.empty()) {
    // Only the first char of the key string is used. It is read as unsigned so that a byte above
    // 127 does not become a negative code point.
    guint keyval = gdk_unicode_to_keyval(static_cast<unsigned char>(item.key->key.front()));
    gtk_widget_add_accelerator(widget, "activate", accel_group, keyval, gdk_modifiers(item.key->modifiers),
                               GTK_ACCEL_VISIBLE);
  }
  // Items without an action, such as submenu parents, get no handler and no ItemAction.
  if (item.action != Action::None) {
    g_signal_connect_data(widget, "activate", G_CALLBACK(on_activate), new ItemAction{item.action, targets},
                          free_action, GConnectFlags(0));
  }
  return widget;
}

GtkWidget* make_menu(const menu::Submenu& submenu, GtkAccelGroup* accel_group,
                     const std::shared_ptr<const MenuTargets>& targets) {
  GtkWidget* menu = gtk_menu_new();
  gtk_menu_set_accel_group(GTK_MENU(menu), accel_group);
  for (const menu::MenuItem& item : submenu.items) {
    gtk_menu_shell_append(GTK_MENU_SHELL(menu), make_item(item, accel_group, targets));
  }
  return menu;
}

// The one About dialog open at a time; cleared when it is destroyed.
GtkWidget* open_about = nullptr;

// Any response, including closing, destroys the dialog, and the weak pointer then clears
// open_about.
void on_about_response(GtkDialog* dialog, gint, gpointer) { gtk_widget_destroy(GTK_WIDGET(dialog)); }

void apply(GtkAboutDialog* about, const menu::AboutDetails& d) {
  if (d.name) gtk_about_dialog_set_program_name(about, d.name->c_str());
  if (d.version || d.short_version) {
    // One version line here: the version, then the short version in brackets.
    std::string text = d.version.value_or("");
    // With version "1.2" and short version "12" the line reads "1.2 (12)"; with only the short
    // version it reads "12".
    if (d.short_version) text += text.empty() ? *d.short_version : " (" + *d.short_version + ")";
    gtk_about_dialog_set_version(about, text.c_str());
  }
  if (d.authors) {
    std::vector<const char*> names;
    for (const std::string& a : *d.authors) names.push_back(a.c_str());
    // GTK expects a null-terminated array; the pointers point into d.authors.
    names.push_back(nullptr);
    gtk_about_dialog_set_authors(about, names.data());
  }
  if (d.comments) gtk_about_dialog_set_comments(about, d.comments->c_str());
  if (d.copyright) gtk_about_dialog_set_copyright(about, d.copyright->c_str());
  if (d.license) gtk_about_dialog_set_license(about, d.license->c_str());
  if (d.website) gtk_about_dialog_set_website(about, d.website->c_str());
  if (d.website_label) gtk_about_dialog_set_website_label(about, d.website_label->c_str());
  if (d.credits) {
    // One credits section whose single entry is the whole credits string.
    const char* lines[] = {d.credits->c_str(), nullptr};
    gtk_about_dialog_add_credit_section(about, "Credits", lines);
  }
  if (d.icon) {
    // A null pixbuf leaves the blank logo from clear_logo. Otherwise the dialog keeps its own
    // reference, so the local one is dropped.
    if (GdkPixbuf* logo = icon_pixbuf(*d.icon)) {
      gtk_about_dialog_set_logo(about, logo);
      g_object_unref(logo);
    }
  }
}

// GTK fills an unset logo with the default icon or a missing-image sign; a
// blank pixel shows nothing instead.
void clear_logo(GtkAboutDialog* about) {
  // A 1×1, 8-bit RGBA image; filling with 0 zeroes alpha too, so the pixel is fully transparent.
  GdkPixbuf* blank = gdk_pixbuf_new(GDK_COLORSPACE_RGB, TRUE, 8, 1, 1);
  gdk_pixbuf_fill(blank, 0);
  gtk_about_dialog_set_logo(about, blank);
  g_object_unref(blank);
}

}  // namespace

GtkWidget* build_gtk_menu_bar(const menu::MenuBar& bar, GtkAccelGroup* accel_group, const MenuTargets& targets) {
  // One copy for the whole bar, shared by every ItemAction.
  auto shared = std::make_shared<const MenuTargets>(targets);
  if (targets.window != nullptr) {
    // With g_signal_connect_object, the handler is disconnected once the accel group is finalised.
    g_signal_connect_object(targets.window, "key-press-event", G_CALLBACK(on_window_key_press), accel_group,
                            GConnectFlags(0));
  }
  GtkWidget* menu_bar = gtk_menu_bar_new();
  for (const menu::Submenu& submenu : bar.submenus) {
    GtkWidget* title = gtk_menu_item_new_with_label(submenu.title.c_str());
    gtk_widget_set_sensitive(title, submenu.enabled);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(title), make_menu(submenu, accel_group, shared));
    gtk_menu_shell_append(GTK_MENU_SHELL(menu_bar), title);
  }
  return menu_bar;
}

void show_about_dialog(GtkWindow* parent, const menu::AboutDetails* details) {
  // An earlier dialog is destroyed before the new one is made.
  if (open_about != nullptr) gtk_widget_destroy(open_about);
  GtkWidget* dialog = gtk_about_dialog_new();
  open_about = dialog;
  g_object_add_weak_pointer(G_OBJECT(dialog), reinterpret_cast<gpointer*>(&open_about));
  if (parent != nullptr) {
    gtk_window_set_transient_for(GTK_WINDOW(dialog), parent);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  }
  // This runs before apply so that a given icon replaces the blank logo.
  clear_logo(GTK_ABOUT_DIALOG(dialog));
  if (details != nullptr) apply(GTK_ABOUT_DIALOG(dialog), *details);
  g_signal_connect(dialog, "response", G_CALLBACK(on_about_response), nullptr);
  gtk_window_present(GTK_WINDOW(dialog));
}

GdkPixbuf* icon_pixbuf(const RgbaIcon& icon) {
  if (!icon.check_conversion()) return nullptr;
  auto bytes = icon.bytes();
  // g_bytes_new copies the pixels. The pixbuf takes its own reference to data, so releasing ours
  // keeps the pixels alive as long as the pixbuf.
  GBytes* data = g_bytes_new(bytes.data(), bytes.size());
  // Rows are packed with 4 bytes per pixel, so a 16-pixel-wide icon has a 64-byte stride.
  GdkPixbuf* pixbuf = gdk_pixbuf_new_from_bytes(data, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  g_bytes_unref(data);
  return pixbuf;
}

}  // namespace norva::platform::gtk
