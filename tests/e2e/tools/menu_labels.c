/* A GTK module for end-to-end tests: loaded into the program through
   GTK_MODULES, it writes the labels of the first menu bar it finds, as JSON,
   to the file named by QUILLMARSH_E2E_MENU_FILE, and then does nothing more.
   It reads the widgets the program built, so the test sees the real bar. */
#include <gtk/gtk.h>
#include <stdio.h>

static void put_text(FILE* f, const char* text) {
  fputc('"', f);
  for (const char* c = text ? text : ""; *c; c++) {
    if (*c == '"' || *c == '\\') fputc('\\', f);
    fputc(*c, f);
  }
  fputc('"', f);
}

static GtkWidget* find_bar(GtkWidget* widget) {
  if (GTK_IS_MENU_BAR(widget)) return widget;
  if (!GTK_IS_CONTAINER(widget)) return NULL;
  GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
  GtkWidget* found = NULL;
  for (GList* it = children; it && !found; it = it->next) found = find_bar(GTK_WIDGET(it->data));
  g_list_free(children);
  return found;
}

static void put_items(FILE* f, GtkWidget* menu) {
  fputc('[', f);
  GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
  for (GList* it = children; it; it = it->next) {
    if (it != children) fputc(',', f);
    GtkWidget* item = GTK_WIDGET(it->data);
    if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
      fputs("null", f);
    } else {
      put_text(f, gtk_menu_item_get_label(GTK_MENU_ITEM(item)));
    }
  }
  g_list_free(children);
  fputc(']', f);
}

static gboolean look(gpointer data) {
  (void)data;
  const char* path = g_getenv("QUILLMARSH_E2E_MENU_FILE");
  if (!path) return G_SOURCE_REMOVE;
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* bar = NULL;
  for (GList* it = windows; it && !bar; it = it->next) bar = find_bar(GTK_WIDGET(it->data));
  g_list_free(windows);
  if (!bar) return G_SOURCE_CONTINUE;

  char* partial = g_strconcat(path, ".part", NULL);
  FILE* f = fopen(partial, "w");
  if (f) {
    fputc('[', f);
    GList* titles = gtk_container_get_children(GTK_CONTAINER(bar));
    for (GList* it = titles; it; it = it->next) {
      if (it != titles) fputc(',', f);
      GtkMenuItem* title = GTK_MENU_ITEM(it->data);
      fputs("{\"title\":", f);
      put_text(f, gtk_menu_item_get_label(title));
      fputs(",\"items\":", f);
      GtkWidget* submenu = gtk_menu_item_get_submenu(title);
      if (submenu) {
        put_items(f, submenu);
      } else {
        fputs("[]", f);
      }
      fputc('}', f);
    }
    g_list_free(titles);
    fputs("]\n", f);
    fclose(f);
    rename(partial, path);
  }
  g_free(partial);
  return G_SOURCE_REMOVE;
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  g_timeout_add(100, look, NULL);
}
