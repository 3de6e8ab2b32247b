#pragma once
// The menu model on GTK: a GtkMenuBar for one window and the About dialog.
//
// Modifiers: Command is Ctrl, Option is Alt and Shift is Shift; Control, which
// would otherwise land on Ctrl beside Command, is Super. So Toggle Full Screen
// (Control+Command+F) is Super+Ctrl+F.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "norva/menu/menu.hpp"

namespace norva::platform::gtk {

// What the bar's items act on.
struct MenuTargets {
  GtkWindow* window = nullptr;      // minimise, zoom, full screen, close
  WebKitWebView* webview = nullptr;  // the editing commands
  std::function<void()> quit;       // ends the loop with status 0, no close request
  std::function<void()> about;      // shows the About panel
};

// A GtkMenuBar to pack at the top of the window. Key equivalents go into the
// accel group (which the caller adds to the window) and show in the menus.
// As in a browser, such a key reaches the focused page first (a key-press
// handler on targets.window sees to it); the item runs only when the page
// leaves the key unhandled.
// This platform cannot hide an application: Hide iconifies every window of
// it, Show All and Bring All to Front present them; Hide Others and Services
// do nothing here.
GtkWidget* build_gtk_menu_bar(const menu::MenuBar& bar, GtkAccelGroup* accel_group, const MenuTargets& targets);

// The About dialog showing the given details only; without details it shows
// the application's name alone. An open About dialog is replaced.
void show_about_dialog(GtkWindow* parent, const menu::AboutDetails* details);

// The icon as a pixbuf, or null when its size and bytes disagree.
GdkPixbuf* icon_pixbuf(const RgbaIcon& icon);

}  // namespace norva::platform::gtk
