// Requests to the shell's URL schemes: read from the engine, handed to the
// spec's handler, answered on the main thread.

#include <memory>

#include "norva/platform/gtk/gtk_platform.hpp"

namespace norva::platform::gtk {
namespace {

// Holds an unfinished scheme request until it is answered on the main thread.
struct PendingRequest {
  WebKitURISchemeRequest* request;
  explicit PendingRequest(WebKitURISchemeRequest* r) : request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() { g_object_unref(request); }
};

void finish_request(WebKitURISchemeRequest* request, const SchemeResponse& response) {
  GBytes* bytes = g_bytes_new(response.body.data(), response.body.size());
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  g_bytes_unref(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(response.body.size()));
  g_object_unref(stream);
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status), nullptr);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (g_ascii_strcasecmp(name.c_str(), "content-type") == 0) {
      webkit_uri_scheme_response_set_content_type(answer, value.c_str());
    }
  }
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  g_object_unref(answer);
}

std::string read_stream(GInputStream* stream) {
  std::string out;
  if (stream == nullptr) return out;
  char buf[16384];
  for (;;) {
    gssize n = g_input_stream_read(stream, buf, sizeof buf, nullptr, nullptr);
    if (n <= 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

}  // namespace

void GtkPlatform::handle_scheme(WebKitURISchemeRequest* request) {
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewRecord* record = view ? record_of(view) : nullptr;
  std::string scheme = webkit_uri_scheme_request_get_scheme(request);

  SchemeRequest req;
  req.webview_label = record ? record->label : std::string();
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  req.method = method ? method : "GET";
  const char* uri = webkit_uri_scheme_request_get_uri(request);
  req.uri = uri ? uri : "";
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) req.headers.emplace_back(name, value);
  }
  if (GInputStream* body = webkit_uri_scheme_request_get_http_body(request)) {
    req.body = read_stream(body);
    g_object_unref(body);
  }

  const SchemeHandler* handler = nullptr;
  if (record) {
    for (const auto& [name, h] : record->spec->schemes) {
      if (name == scheme) handler = &h;
    }
  }
  if (handler == nullptr) {
    // A view the shell did not make: nothing of ours may answer it.
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no handler");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }

  auto pending = std::make_shared<PendingRequest>(request);
  SchemeResponder responder = [this, pending](SchemeResponse response) {
    if (on_main_thread()) {
      finish_request(pending->request, response);
    } else {
      post([pending, response = std::move(response)] { finish_request(pending->request, response); });
    }
  };
  (*handler)(std::move(req), std::move(responder));
}

}  // namespace norva::platform::gtk
