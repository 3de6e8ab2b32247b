/* A drag source of another application for end-to-end tests:
   `drag_source uri <uri>` offers the URI as text/uri-list (a dragged file),
   `drag_source text <text>` offers plain text. Its window, titled
   "drag source", fills 150 x 150 at the screen's top-left corner; a drag
   started on it goes over XDND. It prints "ended" when a drag has ended. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <string.h>

static const char* value;
static int as_uri;

static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time, gpointer u) {
  (void)w, (void)c, (void)info, (void)time, (void)u;
  if (as_uri) {
    gchar* uris[] = {(gchar*)value, NULL};
    gtk_selection_data_set_uris(data, uris);
  } else {
    gtk_selection_data_set_text(data, value, -1);
  }
}

static void on_end(GtkWidget* w, GdkDragContext* c, gpointer u) {
  (void)w, (void)c, (void)u;
  printf("ended\n");
  fflush(stdout);
}

int main(int argc, char** argv) {
  if (argc != 3 || (strcmp(argv[1], "uri") != 0 && strcmp(argv[1], "text") != 0)) {
    fprintf(stderr, "usage: drag_source uri|text <value>\n");
    return 2;
  }
  as_uri = strcmp(argv[1], "uri") == 0;
  value = argv[2];
  gtk_init(NULL, NULL);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 150, 150);
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkTargetEntry uri_target = {"text/uri-list", 0, 0};
  GtkTargetEntry text_target = {"text/plain", 0, 1};
  gtk_drag_source_set(box, GDK_BUTTON1_MASK, as_uri ? &uri_target : &text_target, 1,
                      GDK_ACTION_COPY | GDK_ACTION_MOVE | GDK_ACTION_LINK);
  if (!as_uri) gtk_drag_source_add_text_targets(box);
  g_signal_connect(box, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(box, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  printf("ready\n");
  fflush(stdout);
  gtk_main();
  return 0;
}
