// Fallback messages of the page bridge. The web process extension defines
// the entry point in every frame and sends each message with the URL of the
// frame that posted it; the answer goes back as the reply to that message,
// so it runs in that frame's document and nowhere else.

#include <atomic>
#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "norva/ipc/limits.hpp"
#include "norva/platform/gtk/extension/protocol.hpp"
#include "norva/platform/gtk/gtk_platform.hpp"

namespace norva::platform::gtk {
namespace {

// The extension's folder sits beside the program's own file (links
// resolved), in the build tree as where it is installed, so a tree moved as
// a whole still runs.
const std::expected<std::string, std::string>& extension_dir() {
  static const auto dir = []() -> std::expected<std::string, std::string> {
    std::error_code error;
    auto program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::unexpected("the program's own location is unknown: " + error.message());
    return (program.parent_path() / NORVA_WEB_EXTENSION_FOLDER).string();
  }();
  return dir;
}

// A message waiting for its answer. It is answered once, on the main thread;
// one dropped unanswered gets an empty reply, which the extension ignores.
class PendingReply {
 public:
  PendingReply(GtkPlatform& platform, WebKitUserMessage* message)
      : platform_(platform), message_(WEBKIT_USER_MESSAGE(g_object_ref(message))) {}
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  ~PendingReply() {
    if (!answered_.exchange(true)) {
      finish(platform_, message_, nullptr);
    } else {
      release(platform_, message_);
    }
  }

  void answer(std::string script) {
    if (answered_.exchange(true)) return;
    // The script travels as bytes, without a copy on this side.
    auto* owned = new std::string(std::move(script));
    GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                               [](gpointer s) { delete static_cast<std::string*>(s); }, owned);
    finish(platform_, WEBKIT_USER_MESSAGE(g_object_ref(message_)), bytes);
  }

 private:
  // Replies with the script, or with nothing, and lets go of the message.
  static void finish(GtkPlatform& platform, WebKitUserMessage* message, GBytes* script) {
    auto send = [message, script] {
      GVariant* parameters =
          script ? g_variant_new_from_bytes(G_VARIANT_TYPE_BYTESTRING, script, TRUE) : nullptr;
      if (script) g_bytes_unref(script);
      webkit_user_message_send_reply(message, webkit_user_message_new(wire::kAnswerReply, parameters));
      g_object_unref(message);
    };
    if (platform.on_main_thread()) {
      send();
    } else {
      platform.post(std::move(send));
    }
  }

  static void release(GtkPlatform& platform, WebKitUserMessage* message) {
    if (platform.on_main_thread()) {
      g_object_unref(message);
    } else {
      platform.post([message] { g_object_unref(message); });
    }
  }

  GtkPlatform& platform_;
  WebKitUserMessage* message_;
  std::atomic<bool> answered_{false};
};

struct MessageTarget {
  GtkPlatform* platform;
  ViewRecord* record;
};

gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
  auto* target = static_cast<MessageTarget*>(data);
  if (g_strcmp0(webkit_user_message_get_name(message), wire::kPostMessage) != 0) return FALSE;
  auto pending = std::make_shared<PendingReply>(*target->platform, message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  const MessageHandler& handler = target->record->spec->on_message;
  if (parameters == nullptr || !g_variant_is_of_type(parameters, G_VARIANT_TYPE(wire::kPostMessageType)) ||
      !handler) {
    return TRUE;  // answered with nothing
  }

  const char* uri = nullptr;
  GVariant* text = nullptr;
  g_variant_get(parameters, "(&s@ay)", &uri, &text);
  gsize size = 0;
  const auto* bytes = static_cast<const char*>(g_variant_get_fixed_array(text, &size, 1));
  ScriptMessage script_message;
  script_message.webview_label = target->record->label;
  script_message.page_url = uri;
  // The text stays in the message's own bytes, up to half a GiB: no copy.
  script_message.text = std::string_view(bytes, size);
  script_message.text_owner = std::shared_ptr<const void>(text, [](const void* v) {
    g_variant_unref(static_cast<GVariant*>(const_cast<void*>(v)));
  });
  script_message.reply = [pending](std::string script) { pending->answer(std::move(script)); };
  handler(std::move(script_message));
  return TRUE;
}

}  // namespace

std::expected<void, std::string> web_extension_ready() {
  const auto& dir = extension_dir();
  if (!dir) return std::unexpected(dir.error());
  std::string file = *dir + "/" NORVA_WEB_EXTENSION_FILE;
  if (g_file_test(file.c_str(), G_FILE_TEST_IS_REGULAR)) return {};
  return std::unexpected("the web process extension is missing: " + file);
}

void use_web_extension(WebKitWebContext* context, const WebViewSpec& spec) {
  // Windows are made only once web_extension_ready() has found it.
  if (const auto& dir = extension_dir()) webkit_web_context_set_web_extensions_directory(context, dir->c_str());
  webkit_web_context_set_web_extensions_initialization_user_data(
      context, g_variant_new(wire::kInitType, spec.message_handler_name.c_str(),
                             static_cast<guint64>(kMaxRequestBytes)));
}

void connect_message_handler(GtkPlatform* platform, ViewRecord* record) {
  if (record->spec->message_handler_name.empty()) return;
  g_signal_connect_data(record->view, "user-message-received", G_CALLBACK(on_user_message),
                        new MessageTarget{platform, record},
                        [](gpointer data, GClosure*) { delete static_cast<MessageTarget*>(data); },
                        GConnectFlags{});
}

}  // namespace norva::platform::gtk
