/* A GTK module for the whole-process benchmarks: loaded through GTK_MODULES
   into the program or the floor alike, it ticks on the main loop and writes
   each gap between ticks of over 10 ms to the file named by
   QUILLMARSH_BENCH_LOOP_GAPS, one line "<start> <length>" in microseconds of
   the monotonic clock, so the benchmark can tell how long the window stood
   still while it measured. */
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

static FILE* out;
static gint64 last;

static gboolean tick(gpointer data) {
  (void)data;
  gint64 now = g_get_monotonic_time();
  if (now - last > 10000) {
    fprintf(out, "%" G_GINT64_FORMAT " %" G_GINT64_FORMAT "\n", last, now - last);
    fflush(out);
  }
  last = now;
  return G_SOURCE_CONTINUE;
}

G_MODULE_EXPORT void gtk_module_init(gint* argc, gchar*** argv) {
  (void)argc;
  (void)argv;
  const char* path = getenv("QUILLMARSH_BENCH_LOOP_GAPS");
  if (path == NULL || (out = fopen(path, "w")) == NULL) return;
  /* The engine's processes, started later, watch nothing. */
  g_unsetenv("QUILLMARSH_BENCH_LOOP_GAPS");
  last = g_get_monotonic_time();
  g_timeout_add(2, tick, NULL);
}
