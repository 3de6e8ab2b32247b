// The web process side of the page bridge's fallback. In every frame of the
// shell's own pages the engine's side defines window.ipc, a frozen object
// whose postMessage is a native function: it sends the text together with
// the URL of the frame it belongs to, and runs the answer in that frame only.
// Page script can neither replace it nor make it speak for another frame or
// for a later document of its own frame.

#include <webkit2/webkit-web-extension.h>

#include <cstdint>
#include <string>

#include "norva/platform/gtk/extension/protocol.hpp"

namespace {

namespace wire = norva::platform::gtk::wire;

struct Settings {
  std::string entry_name = "ipc";
  std::uint64_t limit = 0;
};
Settings settings;

// Each frame counts its documents: a new window object means a new document,
// and a function made for an older one must not speak for it.
GQuark generation_quark() {
  static GQuark quark = g_quark_from_static_string("norva-document-generation");
  return quark;
}

std::uintptr_t generation_of(WebKitFrame* frame) {
  return reinterpret_cast<std::uintptr_t>(g_object_get_qdata(G_OBJECT(frame), generation_quark()));
}

// Which document a function or an answer belongs to.
struct Document {
  GWeakRef frame;
  GWeakRef page;
  std::uintptr_t generation;

  Document(WebKitFrame* f, WebKitWebPage* p, std::uintptr_t g) : generation(g) {
    g_weak_ref_init(&frame, f);
    g_weak_ref_init(&page, p);
  }
  Document(const Document& other) : generation(other.generation) {
    auto* f = static_cast<GObject*>(g_weak_ref_get(const_cast<GWeakRef*>(&other.frame)));
    auto* p = static_cast<GObject*>(g_weak_ref_get(const_cast<GWeakRef*>(&other.page)));
    g_weak_ref_init(&frame, f);
    g_weak_ref_init(&page, p);
    if (f) g_object_unref(f);
    if (p) g_object_unref(p);
  }
  Document& operator=(const Document&) = delete;
  ~Document() {
    g_weak_ref_clear(&frame);
    g_weak_ref_clear(&page);
  }

  // The frame, while it still shows this document; a new reference.
  WebKitFrame* current_frame() {
    auto* f = static_cast<WebKitFrame*>(g_weak_ref_get(&frame));
    if (f != nullptr && generation_of(f) != generation) {
      g_object_unref(f);
      return nullptr;
    }
    return f;
  }
};

void delete_document(gpointer data) { delete static_cast<Document*>(data); }

// The length of a string in UTF-16 units, or -1 for any other value, read
// before the text is copied out of the engine.
std::int64_t string_length(JSCContext* context, JSCValue* message) {
  if (!jsc_value_is_string(message)) return -1;
  static constexpr char kLength[] = "(function (m) { return m.length })";
  JSCValue* measure = jsc_context_evaluate(context, kLength, -1);
  JSCValue* length = jsc_value_function_call(measure, JSC_TYPE_VALUE, message, G_TYPE_NONE);
  std::int64_t out = jsc_value_is_number(length) ? static_cast<std::int64_t>(jsc_value_to_double(length)) : -1;
  g_object_unref(length);
  g_object_unref(measure);
  return out;
}

void throw_too_large(JSCContext* context, std::uint64_t size) {
  jsc_context_throw_with_name_printf(context, "RangeError",
                                     "IPC message of %" G_GUINT64_FORMAT " bytes is larger than the limit of %"
                                     G_GUINT64_FORMAT " bytes",
                                     size, settings.limit);
}

void on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* document = static_cast<Document*>(data);
  WebKitUserMessage* reply = webkit_web_page_send_message_to_view_finish(WEBKIT_WEB_PAGE(source), result, nullptr);
  GVariant* parameters = reply ? webkit_user_message_get_parameters(reply) : nullptr;
  // The answer runs only in the document that asked; if the frame has moved
  // on, it is dropped rather than handed to whatever the frame shows now.
  WebKitFrame* frame = parameters && g_variant_is_of_type(parameters, G_VARIANT_TYPE_BYTESTRING)
                           ? document->current_frame()
                           : nullptr;
  if (frame != nullptr) {
    gsize size = 0;
    const auto* script = static_cast<const char*>(g_variant_get_fixed_array(parameters, &size, 1));
    JSCContext* context = webkit_frame_get_js_context(frame);
    if (JSCValue* value = jsc_context_evaluate(context, script, static_cast<gssize>(size))) g_object_unref(value);
    jsc_context_clear_exception(context);
    g_object_unref(context);
    g_object_unref(frame);
  }
  if (reply) g_object_unref(reply);
  delete document;
}

void post_message(JSCValue* message, gpointer data) {
  auto* document = static_cast<Document*>(data);
  JSCContext* context = jsc_context_get_current();

  std::int64_t length = string_length(context, message);
  if (length > 0 && static_cast<std::uint64_t>(length) > settings.limit) {
    throw_too_large(context, static_cast<std::uint64_t>(length));
    return;
  }
  // Anything but a string becomes its text here, as the page's own
  // conversion makes it; that may run page script.
  GBytes* text = jsc_value_to_string_as_bytes(message);
  if (text == nullptr) return;  // the conversion threw; the page sees its exception
  if (g_bytes_get_size(text) > settings.limit) {
    throw_too_large(context, g_bytes_get_size(text));
    g_bytes_unref(text);
    return;
  }

  WebKitFrame* frame = document->current_frame();
  auto* page = static_cast<WebKitWebPage*>(g_weak_ref_get(&document->page));
  if (frame == nullptr || page == nullptr) {
    if (frame) g_object_unref(frame);
    if (page) g_object_unref(page);
    g_bytes_unref(text);
    jsc_context_throw_with_name(context, "TypeError",
                                "ipc.postMessage belongs to a document that is no longer shown");
    return;
  }

  const char* uri = webkit_frame_get_uri(frame);
  GVariant* parameters = g_variant_new("(s@ay)", uri ? uri : "",
                                       g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, text, TRUE));
  g_bytes_unref(text);
  WebKitUserMessage* envelope = webkit_user_message_new(wire::kPostMessage, parameters);
  webkit_web_page_send_message_to_view(page, envelope, nullptr, on_answer, new Document(*document));
  g_object_unref(frame);
  g_object_unref(page);
}

void on_window_object_cleared(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  std::uintptr_t generation = generation_of(frame) + 1;
  g_object_set_qdata(G_OBJECT(frame), generation_quark(), reinterpret_cast<gpointer>(generation));

  JSCContext* context = webkit_frame_get_js_context_for_script_world(frame, world);
  JSCValue* function = jsc_value_new_function(context, "postMessage", G_CALLBACK(post_message),
                                              new Document(frame, page, generation), delete_document, G_TYPE_NONE,
                                              1, JSC_TYPE_VALUE);
  // No page script has run in this window object yet, so Object.freeze is
  // still the engine's own.
  JSCValue* make = jsc_context_evaluate(context, "(function (f) { return Object.freeze({ postMessage: f }) })", -1);
  JSCValue* entry = jsc_value_function_call(make, JSC_TYPE_VALUE, function, G_TYPE_NONE);
  JSCValue* global = jsc_context_get_global_object(context);
  // Not writable, enumerable or configurable: it can be neither replaced nor
  // deleted.
  jsc_value_object_define_property_data(global, settings.entry_name.c_str(), static_cast<JSCValuePropertyFlags>(0),
                                        entry);
  jsc_context_clear_exception(context);
  g_object_unref(global);
  g_object_unref(entry);
  g_object_unref(make);
  g_object_unref(function);
  g_object_unref(context);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension*,
                                                                                const GVariant* data) {
  auto* init = const_cast<GVariant*>(data);
  if (init != nullptr && g_variant_is_of_type(init, G_VARIANT_TYPE(wire::kInitType))) {
    const char* name = nullptr;
    guint64 limit = 0;
    g_variant_get(init, "(&st)", &name, &limit);
    settings.entry_name = name;
    settings.limit = limit;
  }
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(on_window_object_cleared),
                   nullptr);
}
