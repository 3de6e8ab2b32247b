// The event loop and the application-wide chrome.

#include <unistd.h>

#include "norva/platform/gtk/gtk_platform.hpp"
#include "norva/platform/gtk/menu_gtk.hpp"

namespace norva::platform::gtk {

// The constructing thread counts as the main thread for on_main_thread and post.
GtkPlatform::GtkPlatform() : main_thread_(std::this_thread::get_id()) {}

bool GtkPlatform::on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

std::optional<std::string> GtkPlatform::engine_version() const {
  return std::to_string(webkit_get_major_version()) + "." + std::to_string(webkit_get_minor_version()) + "." +
         std::to_string(webkit_get_micro_version());
}

void GtkPlatform::post(std::function<void()> fn) {
  auto* boxed = new std::function<void()>(std::move(fn));
  // On the default context, GLib runs fn at once if this thread owns that context and otherwise
  // queues it. Either way the destroy notify deletes the box after the single run.
  g_main_context_invoke_full(
      nullptr, G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

int GtkPlatform::run(std::function<void()> on_launched) {
  launched_ = std::move(on_launched);
  // This is queued at high priority so the launch callback runs first once the loop starts.
  // launched_ keeps it alive past this frame, so the platform must outlive the loop.
  g_idle_add_full(
      G_PRIORITY_HIGH,
      [](gpointer self) -> gboolean {
        auto* p = static_cast<GtkPlatform*>(self);
        if (p->launched_) p->launched_();
        return G_SOURCE_REMOVE;
      },
      this, nullptr);
  loop_ = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop_);
  g_main_loop_unref(loop_);
  loop_ = nullptr;
  return exit_status_;
}

// Before run, or after it returns, only the status is stored; run returns whatever was set last.
void GtkPlatform::exit(int status) {
  exit_status_ = status;
  if (loop_ != nullptr) g_main_loop_quit(loop_);
}

void GtkPlatform::set_application_name(const std::string& name) {
  // GLib takes the name once per process and complains about a second one.
  static bool named = false;
  if (named) return;
  named = true;
  g_set_application_name(name.c_str());
}

std::string GtkPlatform::application_name() const {
  const char* name = g_get_application_name();
  return name ? name : "";
}

std::expected<void, std::string> GtkPlatform::set_main_menu(const menu::MenuBar& bar) {
  // Only a copy is kept here, and the call always reports success.
  main_menu_ = std::make_unique<menu::MenuBar>(bar);
  return {};
}

void GtkPlatform::show_about_panel(const menu::AboutDetails* details) {
  // The dialog is parented to the first window, if there is one.
  GtkWindow* parent = windows_.empty() ? nullptr : windows_.front()->gtk_window();
  show_about_dialog(parent, details);
}

}  // namespace norva::platform::gtk

namespace norva::platform {

std::expected<std::unique_ptr<Platform>, std::string> make_platform() {
  // gettid equals getpid only on the process's first thread, so creation from any other thread is
  // refused.
  if (::gettid() != ::getpid()) return std::unexpected("On macOS, `EventLoop` must be created on the main thread!");
  // The program acts on no argument, so the toolkit gets none to parse.
  if (!gtk_init_check(nullptr, nullptr)) return std::unexpected("failed to initialise the windowing system");
  return std::make_unique<gtk::GtkPlatform>();
}

}  // namespace norva::platform
