// Requests to the shell's URL schemes: read from the engine, handed to the
// handler of the view's WebViewSpec, answered on the main thread. A body is
// read only when the handler asks for it, and then without blocking the
// main loop.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>

#include "norva/ipc/limits.hpp"
#include "norva/platform/gtk/gtk_platform.hpp"
#include "norva/platform/gtk/open_requests.hpp"

namespace norva::platform::gtk {
namespace {

// Holds an unfinished scheme request until it is answered on the main
// thread. One let go unanswered stays open while its page lives: only the
// engine's request is kept, among the platform's open requests.
struct PendingRequest {
  GtkPlatform& platform;
  WebKitURISchemeRequest* request;
  std::uint64_t document;  // of its view, when it arrived
  std::atomic<bool> answered{false};

  PendingRequest(GtkPlatform& p, WebKitURISchemeRequest* r, std::uint64_t d)
      : platform(p), request(WEBKIT_URI_SCHEME_REQUEST(g_object_ref(r))), document(d) {}
  PendingRequest(const PendingRequest&) = delete;
  PendingRequest& operator=(const PendingRequest&) = delete;
  ~PendingRequest() {
    if (answered.load()) {
      g_object_unref(request);
      return;
    }
    auto keep = [&platform = platform, request = request, document = document] {
      platform.keep_open(request, document);
    };
    if (platform.on_main_thread()) {
      keep();
    } else {
      platform.post(keep);
    }
  }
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

// A body read on the main loop as the engine delivers it, a piece at a time
// into the sink, stopping one byte past the limit. What is there already is
// read at once, so a small body is answered in the request's own dispatch;
// a large one yields to the window between slices.
struct BodyRead {
  GInputStream* stream;
  std::size_t limit;
  BodySink sink;
  std::size_t at = 0;  // bytes read so far
  bool pollable;
  std::unique_ptr<std::uint8_t[]> buffer;  // for reads that outlive a dispatch

  static constexpr std::size_t kPiece = std::size_t{64} << 10;

  // A buffer for one piece, not zeroed: every read overwrites it.
  static std::unique_ptr<std::uint8_t[]> new_piece() {
    return std::unique_ptr<std::uint8_t[]>(new std::uint8_t[kPiece]);
  }

  BodyRead(GInputStream* s, std::size_t l, BodySink k)
      : stream(s),
        limit(l),
        sink(std::move(k)),
        pollable(G_IS_POLLABLE_INPUT_STREAM(s) && g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(s))) {}
  BodyRead(const BodyRead&) = delete;
  BodyRead& operator=(const BodyRead&) = delete;
  ~BodyRead() { g_object_unref(stream); }

  std::size_t want() const { return std::min(limit + 1 - at, kPiece); }

  // Takes n more bytes from `data`; false when the read is over (too large,
  // or the sink stopped it).
  bool take(const std::uint8_t* data, std::size_t n) {
    at += n;
    if (at > limit) {
      sink.end(BodyError{BodyFailure::TooLarge, {}});
      return false;
    }
    return sink.piece({data, n});
  }

  void fail(GError* error) {
    std::string detail = error ? error->message : "";
    g_clear_error(&error);
    sink.end(BodyError{BodyFailure::ReadFailed, std::move(detail)});
  }
};

// The buffer a dispatch reads into: the thread's own, reused, so that a
// read lands in warm memory and what runs below it keeps to the warm end
// of the stack (a buffer on the stack put every call under it 64 KiB
// deeper). A dispatch nested in a sink, under a command that runs a main
// loop of its own, finds it taken and reads into one of its own.
class ReadBuffer {
 public:
  ReadBuffer() {
    thread_local Shared shared;
    if (!shared.taken) {
      shared.taken = true;
      held_ = &shared;
      data_ = shared.data.get();
    } else {
      own_ = BodyRead::new_piece();
      data_ = own_.get();
    }
  }
  ReadBuffer(const ReadBuffer&) = delete;
  ReadBuffer& operator=(const ReadBuffer&) = delete;
  ~ReadBuffer() {
    if (held_) held_->taken = false;
  }
  std::uint8_t* data() const { return data_; }

 private:
  struct Shared {
    std::unique_ptr<std::uint8_t[]> data = BodyRead::new_piece();
    bool taken = false;
  };
  Shared* held_ = nullptr;
  std::unique_ptr<std::uint8_t[]> own_;
  std::uint8_t* data_;
};

// How much one dispatch reads before it lets the window run.
constexpr std::size_t kSlice = std::size_t{2} << 20;

void pump(std::shared_ptr<BodyRead> read);

// Runs `pump` again from the main loop, from `source`, holding the read.
void resume_from(GSource* source, std::shared_ptr<BodyRead> read) {
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        pump(*static_cast<std::shared_ptr<BodyRead>*>(data));
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<BodyRead>(std::move(read)),
      [](gpointer data) { delete static_cast<std::shared_ptr<BodyRead>*>(data); });
  g_source_attach(source, nullptr);
  g_source_unref(source);
}

void on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<BodyRead>> held(static_cast<std::shared_ptr<BodyRead>*>(data));
  std::shared_ptr<BodyRead> read = std::move(*held);
  GError* error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  if (n < 0) return read->fail(error);
  if (n == 0) return read->sink.end(std::nullopt);
  if (read->take(read->buffer.get(), static_cast<std::size_t>(n))) pump(std::move(read));
}

void pump(std::shared_ptr<BodyRead> read) {
  if (!read->pollable) {
    // A stream that cannot say when it is readable is read asynchronously.
    BodyRead* r = read.get();
    if (!r->buffer) r->buffer = BodyRead::new_piece();
    g_input_stream_read_async(r->stream, r->buffer.get(), r->want(), G_PRIORITY_DEFAULT, nullptr, on_body_read,
                              new std::shared_ptr<BodyRead>(std::move(read)));
    return;
  }
  ReadBuffer lease;
  std::uint8_t* buffer = lease.data();
  auto* stream = G_POLLABLE_INPUT_STREAM(read->stream);
  for (std::size_t slice = 0; slice < kSlice;) {
    GError* error = nullptr;
    gssize n = g_pollable_input_stream_read_nonblocking(stream, buffer, read->want(), nullptr, &error);
    if (n < 0 && g_error_matches(error, G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK)) {
      g_error_free(error);
      return resume_from(g_pollable_input_stream_create_source(stream, nullptr), std::move(read));
    }
    if (n < 0) return read->fail(error);
    if (n == 0) return read->sink.end(std::nullopt);
    if (!read->take(buffer, static_cast<std::size_t>(n))) return;
    slice += static_cast<std::size_t>(n);
  }
  GSource* idle = g_idle_source_new();
  g_source_set_priority(idle, G_PRIORITY_DEFAULT_IDLE);
  resume_from(idle, std::move(read));
}

MemoryBudget* open_request_budget = nullptr;  // request_budget() when unset

MemoryBudget& open_budget() { return open_request_budget ? *open_request_budget : request_budget(); }

// Ends a request as a failed load: the page's fetch fails, as a network
// error does, and no answer of the bridge reaches it.
void end_open(WebKitURISchemeRequest* request) {
  GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, "too many requests left open");
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
  g_object_unref(request);
}

// What an open request costs: the engine's request and task, and in them the
// page's own address and headers, which the page may make long.
std::size_t open_charge(WebKitURISchemeRequest* request) {
  std::size_t n = kOpenRequestBytes;
  if (const char* uri = webkit_uri_scheme_request_get_uri(request)) n += std::strlen(uri);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name = nullptr;
    const char* value = nullptr;
    while (soup_message_headers_iter_next(&iter, &name, &value)) n += std::strlen(name) + std::strlen(value);
  }
  return n;
}

}  // namespace

void charge_open_requests_to(MemoryBudget& budget) { open_request_budget = &budget; }

OpenRequests::OpenRequests() {
  // A request being read comes before one its page left waiting: when the
  // bodies in flight need room, the oldest open requests end first.
  request_budget().set_reclaim([this] {
    if (&open_budget() != &request_budget() || open_.empty()) return false;
    end_oldest();
    return true;
  });
}

OpenRequests::~OpenRequests() {
  request_budget().set_reclaim({});
  for (const Open& open : open_) {
    g_object_unref(open.request);
    open_budget().give(open.charge);
  }
}

void OpenRequests::keep(WebKitURISchemeRequest* request, WebKitWebView* view) {
  MemoryBudget& budget = open_budget();
  std::size_t charge = open_charge(request);
  while (!budget.take(charge)) {
    // What bodies in flight hold is not ours to end: past it, this one ends.
    if (open_.empty()) return end_open(request);
    end_oldest();
  }
  open_.push_back({request, view, charge});
}

void OpenRequests::end_oldest() {
  Open oldest = open_.front();
  open_.pop_front();
  open_budget().give(oldest.charge);
  end_open(oldest.request);
}

void OpenRequests::let_go(WebKitWebView* view) {
  std::erase_if(open_, [view](const Open& open) {
    if (open.view != view) return false;
    g_object_unref(open.request);
    open_budget().give(open.charge);
    return true;
  });
}

void GtkPlatform::keep_open(WebKitURISchemeRequest* request, std::uint64_t document) {
  // A request of a view or a page that has gone is the engine's alone to end.
  WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
  ViewRecord* record = view ? record_of(view) : nullptr;
  if (record == nullptr || record->document != document) {
    g_object_unref(request);
    return;
  }
  open_requests_.keep(request, view);
}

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

  auto pending = std::make_shared<PendingRequest>(*this, request, record->document);
  // The body stays with the engine until the handler asks for it.
  req.body = [pending](std::size_t limit, BodySink sink) {
    GInputStream* stream = webkit_uri_scheme_request_get_http_body(pending->request);
    if (stream == nullptr) return sink.end(std::nullopt);
    pump(std::make_shared<BodyRead>(stream, limit, std::move(sink)));
  };
  SchemeResponder responder = [this, pending](SchemeResponse response) {
    pending->answered = true;
    if (on_main_thread()) {
      finish_request(pending->request, response);
    } else {
      post([pending, response = std::move(response)] { finish_request(pending->request, response); });
    }
  };
  (*handler)(std::move(req), std::move(responder));
}

}  // namespace norva::platform::gtk
