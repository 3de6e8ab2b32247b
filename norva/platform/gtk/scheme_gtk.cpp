// Requests to the shell's URL schemes: read from the engine, handed to the
// spec's handler, answered on the main thread. A body is read only when the
// handler asks for it, and then without blocking the main loop.

#include <algorithm>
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

// A body read on the main loop a chunk at a time, so the window keeps
// working while a large one arrives, and given up once past the limit.
struct BodyRead {
  GInputStream* stream;
  std::size_t limit;
  std::function<void(BodyResult)> done;
  Bytes data;
  std::size_t at = 0;  // bytes read so far

  BodyRead(GInputStream* s, std::size_t l, std::function<void(BodyResult)> d)
      : stream(s), limit(l), done(std::move(d)) {}
  BodyRead(const BodyRead&) = delete;
  BodyRead& operator=(const BodyRead&) = delete;
  ~BodyRead() { g_object_unref(stream); }
};

constexpr std::size_t kFirstChunk = std::size_t{64} << 10;
constexpr std::size_t kLargestChunk = std::size_t{8} << 20;

void read_next(std::unique_ptr<BodyRead> read);

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<BodyRead> read(static_cast<BodyRead*>(data));
  GError* error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (n < 0) {
    std::string detail = error ? error->message : "";
    g_clear_error(&error);
    return read->done(std::unexpected(BodyError{BodyFailure::ReadFailed, std::move(detail)}));
  }
  read->at += static_cast<std::size_t>(n);
  read->data.resize(read->at);
  if (n == 0) return read->done(std::move(read->data));
  if (read->at > read->limit) {
    Bytes().swap(read->data);
    return read->done(std::unexpected(BodyError{BodyFailure::TooLarge, {}}));
  }
  read_next(std::move(read));
}

void read_next(std::unique_ptr<BodyRead> read) {
  // Never more than one byte past the limit: that byte tells it is too large.
  std::size_t room = read->limit + 1 - read->at;
  std::size_t chunk = std::min(room, std::clamp(read->at, kFirstChunk, kLargestChunk));
  if (read->data.capacity() < read->at + chunk) {
    // Doubling keeps the copies few; pages past what arrives stay untouched.
    read->data.reserve(std::min(std::max(read->at + chunk, 2 * read->data.capacity()), read->limit + 1));
  }
  read->data.resize(read->at + chunk);
  BodyRead* raw = read.release();
  g_input_stream_read_async(raw->stream, raw->data.data() + raw->at, chunk, G_PRIORITY_DEFAULT, nullptr,
                            on_body_read, raw);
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
  // The body stays with the engine until the handler asks for it.
  req.body = [pending](std::size_t limit, std::function<void(BodyResult)> done) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(pending->request);
    if (stream == nullptr) return done(Bytes());
    read_next(std::make_unique<BodyRead>(stream, limit, std::move(done)));
  };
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
