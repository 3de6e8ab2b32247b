/* A GTK module for end-to-end cases (loaded through GTK_MODULES): once a
   toplevel window has been mapped, it appends one JSON line to the file named
   by QUILLMARSH_E2E_WIDGETS with the window's title, the texts of its labels
   on screen and the images on screen with their visible pixel counts. */
#include <gtk/gtk.h>
#include <stdio.h>

static void put_string(GString* out, const char* text) {
  g_string_append_c(out, '"');
  for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p) {
    if (*p == '"' || *p == '\\') {
      g_string_append_c(out, '\\');
      g_string_append_c(out, (char)*p);
    } else if (*p < 0x20) {
      g_string_append_printf(out, "\\u%04x", *p);
    } else {
      g_string_append_c(out, (char)*p);
    }
  }
  g_string_append_c(out, '"');
}

/* Pixels with any opacity: a blank image shows nothing. */
static int visible_pixels(GdkPixbuf* pixbuf) {
  /* Without an alpha channel, every pixel counts as visible, so a 16×16 pixbuf gives 256. */
  if (!gdk_pixbuf_get_has_alpha(pixbuf)) return gdk_pixbuf_get_width(pixbuf) * gdk_pixbuf_get_height(pixbuf);
  int count = 0;
  int n = gdk_pixbuf_get_n_channels(pixbuf);
  int stride = gdk_pixbuf_get_rowstride(pixbuf);
  const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
  for (int y = 0; y < gdk_pixbuf_get_height(pixbuf); ++y) {
    for (int x = 0; x < gdk_pixbuf_get_width(pixbuf); ++x) {
      /* The alpha byte is the fourth channel of each pixel. Rows are stepped by the row stride
         rather than by width × channels, because rows may carry padding. */
      if (pixels[y * stride + x * n + 3] != 0) ++count;
    }
  }
  return count;
}

/* Two JSON arrays under construction. dump_window opens each with "[" before the walk and closes
   it afterwards. */
struct Dump {
  GString* labels;
  GString* images;
};

/* Depth-first walk callback. An unmapped widget returns before the recursion at the end, so its
   whole subtree is skipped. Labels add their text, and images add one object chosen by their
   storage kind. */
static void visit(GtkWidget* widget, gpointer data) {
  struct Dump* dump = data;
  if (!gtk_widget_get_mapped(widget)) return;
  if (GTK_IS_LABEL(widget)) {
    /* A length above 1 means the array already holds something after its opening "[", so a
       separator comes first. */
    if (dump->labels->len > 1) g_string_append_c(dump->labels, ',');
    put_string(dump->labels, gtk_label_get_text(GTK_LABEL(widget)));
  } else if (GTK_IS_IMAGE(widget)) {
    GtkImage* image = GTK_IMAGE(widget);
    if (dump->images->len > 1) g_string_append_c(dump->images, ',');
    GtkImageType type = gtk_image_get_storage_type(image);
    if (type == GTK_IMAGE_PIXBUF) {
      GdkPixbuf* pixbuf = gtk_image_get_pixbuf(image);
      g_string_append_printf(dump->images, "{\"kind\":\"pixbuf\",\"visiblePixels\":%d}", visible_pixels(pixbuf));
    } else if (type == GTK_IMAGE_ICON_NAME) {
      const gchar* name = NULL;
      /* Only the name is needed, so the size pointer is passed as NULL. */
      gtk_image_get_icon_name(image, &name, NULL);
      g_string_append(dump->images, "{\"kind\":\"icon\",\"name\":");
      put_string(dump->images, name);
      g_string_append_c(dump->images, '}');
    } else {
      /* Any other storage kind is reported only by the enum's integer value. */
      g_string_append_printf(dump->images, "{\"kind\":\"other\",\"type\":%d}", (int)type);
    }
  }
  /* forall also visits a container's internal children, unlike foreach, so labels inside composite
     widgets are reached. */
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), visit, data);
}

/* Runs once from the timer and owns the reference that on_map took. Returning G_SOURCE_REMOVE
   stops the timer after this run. */
static gboolean dump_window(gpointer data) {
  GtkWidget* window = data;
  const char* path = g_getenv("QUILLMARSH_E2E_WIDGETS");
  /* If the variable is unset or the window was unmapped during the delay, nothing is written, but
     the reference is still dropped below. */
  if (path != NULL && gtk_widget_get_mapped(window)) {
    struct Dump dump = {g_string_new("["), g_string_new("[")};
    gtk_container_forall(GTK_CONTAINER(window), visit, &dump);
    g_string_append_c(dump.labels, ']');
    g_string_append_c(dump.images, ']');
    GString* line = g_string_new("{\"title\":");
    put_string(line, gtk_window_get_title(GTK_WINDOW(window)));
    g_string_append_printf(line, ",\"type\":");
    put_string(line, G_OBJECT_TYPE_NAME(window));
    g_string_append_printf(line, ",\"labels\":%s,\"images\":%s}\n", dump.labels->str, dump.images->str);
    /* Append mode lets each mapped toplevel add its own line to the file. If the file cannot be
       opened, the line is dropped. */
    FILE* out = fopen(path, "a");
    if (out != NULL) {
      fputs(line->str, out);
      fclose(out);
    }
    g_string_free(line, TRUE);
    g_string_free(dump.labels, TRUE);
    g_string_free(dump.images, TRUE);
  }
  /* Balances the g_object_ref in on_map, on every path through this function. */
  g_object_unref(window);
  return G_SOURCE_REMOVE;
}

/* Emission hook for "map" across all widgets. params[0] holds the widget being mapped. */
static gboolean on_map(GSignalInvocationHint* hint, guint n, const GValue* params, gpointer data) {
  (void)hint;
  (void)n;
  (void)data;
  GObject* object = g_value_get_object(&params[0]);
  /* Only GTK_WINDOW_TOPLEVEL windows are dumped, so popup windows are skipped. */
  if (GTK_IS_WINDOW(object) && gtk_window_get_window_type(GTK_WINDOW(object)) == GTK_WINDOW_TOPLEVEL) {
    /* Once the window has drawn its children. */
    g_timeout_add(300, dump_window, g_object_ref(object));
  }
  /* Returning TRUE keeps the hook installed, so each later map of a toplevel schedules another
     dump. */
  return TRUE;
}

/* GTK calls this entry point after loading the module. */
G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  /* The signal exists once the class does. */
  gpointer klass = g_type_class_ref(GTK_TYPE_WIDGET);
  /* Detail 0 with no data and no destroy notify: the hook stays for the process's lifetime and
     sees every "map" emission. */
  g_signal_add_emission_hook(g_signal_lookup("map", GTK_TYPE_WIDGET), 0, on_map, NULL, NULL);
  g_type_class_unref(klass);
}
