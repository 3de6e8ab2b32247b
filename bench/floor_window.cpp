// The floor of the whole-process benchmarks: a bare GTK window with one web
// view loading the given page, and three bare handlers in the same engine:
// - "echo": answers every request at once with its own body;
// - "bare": answers the bridge's own request as the shell answers a refused
//   command (the same CORS answers and headers), without any check; a
//   request whose "Norva-Invoke-Key" is not "floor-key" is dropped unread;
//   with "--hold" after the page it holds the whole body in one buffer (of
//   its final size when the request gives its length) until it answers,
//   the least a handler that reads a body can hold;
// - the script message handler "ipc": answers each message by evaluating
//   runCallback with the message's error identifier, as the shell does.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

bool hold_body = false;

constexpr const char kRefusal[] = "\"Command plugin:window|set_title not allowed by ACL\"";

void finish(WebKitURISchemeRequest* request, GBytes* bytes, const char* content_type, bool bridge) {
  gsize size = g_bytes_get_size(bytes);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  g_object_unref(stream);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "*");
  if (bridge) {
    soup_message_headers_append(headers, "access-control-expose-headers", "Norva-Response");
    if (content_type == nullptr) {
      soup_message_headers_append(headers, "access-control-allow-headers", "*");
    } else {
      soup_message_headers_append(headers, "Norva-Response", "error");
      soup_message_headers_append(headers, "content-type", content_type);
    }
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  if (content_type != nullptr) webkit_uri_scheme_response_set_content_type(response, content_type);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
}

void echo(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  GBytes* bytes = body ? g_input_stream_read_bytes(body, 1 << 20, nullptr, nullptr) : g_bytes_new(nullptr, 0);
  if (body) g_object_unref(body);
  finish(request, bytes, "application/json", false);
  g_bytes_unref(bytes);
}

void bare(WebKitURISchemeRequest* request, gpointer) {
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method != nullptr && std::strcmp(method, "OPTIONS") == 0) {
    GBytes* empty = g_bytes_new(nullptr, 0);
    finish(request, empty, nullptr, true);
    g_bytes_unref(empty);
    return;
  }
  SoupMessageHeaders* in = webkit_uri_scheme_request_get_http_headers(request);
  const char* key = in ? soup_message_headers_get_one(in, "Norva-Invoke-Key") : nullptr;
  if (key == nullptr || std::strcmp(key, "floor-key") != 0) return;  // dropped, its body unread
  std::string held;
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    if (const char* length = hold_body ? soup_message_headers_get_one(in, "Content-Length") : nullptr) {
      held.reserve(std::strtoull(length, nullptr, 10));
    }
    char buffer[65536];
    gssize n;
    while ((n = g_input_stream_read(body, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
      if (hold_body) held.append(buffer, static_cast<std::size_t>(n));
    }
    g_object_unref(body);
  }
  GBytes* answer = g_bytes_new_static(kRefusal, sizeof kRefusal - 1);
  finish(request, answer, "application/json", true);
  g_bytes_unref(answer);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer view) {
  char* text = jsc_value_to_string(webkit_javascript_result_get_js_value(result));
  const char* at = text ? std::strstr(text, "\"error\":") : nullptr;
  unsigned long id = at ? std::strtoul(at + 8, nullptr, 10) : 0;
  g_free(text);
  std::string script = "window.__NORVA_INTERNALS__.runCallback(" + std::to_string(id) + ", " + kRefusal + ")";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(view), script.data(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  gtk_init(&argc, &argv);
  hold_body = argc > 2 && std::strcmp(argv[2], "--hold") == 0;
  WebKitWebContext* context = webkit_web_context_get_default();
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_web_context_register_uri_scheme(context, "echo", echo, nullptr, nullptr);
  webkit_web_context_register_uri_scheme(context, "bare", bare, nullptr, nullptr);
  for (const char* scheme : {"echo", "bare"}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1280, 800);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content, nullptr));
  g_signal_connect(content, "script-message-received::ipc", G_CALLBACK(on_message), view);
  webkit_user_content_manager_register_script_message_handler(content, "ipc");
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), argv[1]);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
