/* A drag source of another application for end-to-end tests:
   `drag_source uri <uri>` offers the URI as text/uri-list (a dragged file or
   link), `drag_source netscape <url>` offers it as _NETSCAPE_URL alone, and
   `drag_source text <text>` offers plain text. Its window, titled
   "drag source", fills 150 x 150 at the screen's top-left corner; a drag
   started on it goes over XDND. When a drag has ended it prints "ended"
   and what the target made of it: "done" (the target took the drop),
   "declined" (the target had the drop and refused it) or "no-target" (no
   target took the drag, so it was never dropped). */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static const char* value;
static const char* kind;
static const char* failure;

static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time, gpointer u) {
  (void)w, (void)c, (void)info, (void)time, (void)u;
  if (strcmp(kind, "uri") == 0) {
    gchar* uris[] = {(gchar*)value, NULL};
    gtk_selection_data_set_uris(data, uris);
  } else if (strcmp(kind, "netscape") == 0) {
    gchar* url = g_strconcat(value, "\n", value, NULL);
    gtk_selection_data_set(data, gtk_selection_data_get_target(data), 8, (const guchar*)url, (gint)strlen(url));
    g_free(url);
  } else {
    gtk_selection_data_set_text(data, value, -1);
  }
}

static gboolean on_failed(GtkWidget* w, GdkDragContext* c, GtkDragResult result, gpointer u) {
  (void)w, (void)c, (void)u;
  failure = result == GTK_DRAG_RESULT_NO_TARGET ? "no-target" : "failed";
  return FALSE;
}

static void on_end(GtkWidget* w, GdkDragContext* c, gpointer u) {
  (void)w, (void)u;
  printf("ended %s\n", failure ? failure : gdk_drag_drop_succeeded(c) ? "done" : "declined");
  fflush(stdout);
  failure = NULL;
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "uri") != 0 && strcmp(argv[1], "netscape") != 0 && strcmp(argv[1], "text") != 0)) {
    fprintf(stderr, "usage: drag_source uri|netscape|text <value>\n");
    return 2;
  }
  kind = argv[1];
  value = argv[2];
  gtk_init(NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 150, 150);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry target = {"text/plain", 0, 0};
  if (strcmp(kind, "uri") == 0) target.target = "text/uri-list";
  if (strcmp(kind, "netscape") == 0) target.target = "_NETSCAPE_URL";
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, &target, 1, GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK);
  if (strcmp(kind, "text") == 0) gtk_drag_source_add_text_targets(box);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(box, "drag-failed", G_CALLBACK(on_failed), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}
