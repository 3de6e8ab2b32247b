// Messages a page posts to the shell's script message handler.

#include "norva/platform/gtk/gtk_platform.hpp"

namespace norva::platform::gtk {
namespace {

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  auto* record = static_cast<ViewRecord*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  // The page's ipc.postMessage hands over one string; anything else is
  // turned into text and left for the envelope parser to refuse.
  char* text = jsc_value_to_string(value);
  ScriptMessage message;
  message.webview_label = record->label;
  message.text = text ? text : "";
  g_free(text);
  const char* uri = webkit_web_view_get_uri(record->view);
  message.page_url = uri ? uri : "";
  if (record->spec->on_message) record->spec->on_message(std::move(message));
}

}  // namespace

void connect_message_handler(WebKitUserContentManager* content, ViewRecord* record) {
  const std::string& name = record->spec->message_handler_name;
  if (name.empty()) return;
  std::string signal = "script-message-received::" + name;
  g_signal_connect(content, signal.c_str(), G_CALLBACK(on_script_message), record);
  webkit_user_content_manager_register_script_message_handler(content, name.c_str());
}

}  // namespace norva::platform::gtk
