/*
 * Starts the program: it makes the builder defaults, builds the application context on a dedicated
 * thread with an 8 MiB stack, builds the application with the platform factory, runs the optional
 * pre-run step and enters the event loop. The context thread's body, context_thread_trampoline, is
 * supplied by each program entry file, so every test build shares this launch.
 */
#include "src/main/launch.hpp"

#include <pthread.h>

#include <cstring>
#include <string>
#include <utility>

#include "norva/app/application.hpp"

namespace quillmarsh {
namespace {

constexpr std::size_t kContextStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "generated norva context creation";

// Lives on the launching thread's stack. The context thread fills place and consumes assets, and
// the launching thread reads place only after the join.
struct ContextJob {
  std::optional<norva::ApplicationContext> place;
  norva::AssetTable assets;
};

void* context_thread_main(void* arg) {
  auto* job = static_cast<ContextJob*>(arg);
  norva::set_current_thread_name(kContextThreadName);
  context_thread_trampoline(job->place, std::move(job->assets));
  return nullptr;
}

std::string system_error_text(int code) {
  return "error number " + std::to_string(code) + " (" + std::strerror(code) + ")";
}

// Builds the context on a thread of its own with an 8 MiB stack and waits
// for it; the context comes back by value.
norva::ApplicationContext build_context(norva::AssetTable assets) {
  ContextJob job{std::nullopt, std::move(assets)};
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, kContextStack);
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, context_thread_main, &job);
  pthread_attr_destroy(&attr);
  // A failure to create the thread is fatal, reported with the error number and its strerror text.
  if (rc != 0) norva::fatal("unable to create thread with 8MiB stack: " + system_error_text(rc));
  pthread_join(thread, nullptr);
  return std::move(*job.place);
}

}  // namespace

void launch_application() { launch_application_with({}); }

void launch_application_with(const std::function<void(norva::Application&)>& before_run) {
  norva::BuilderDefaults defaults = norva::make_builder_defaults();
  norva::ApplicationContext context = build_context(norva::AssetTable{});
  auto app = norva::Application::build(std::move(context), std::move(defaults), norva::platform::make_platform);
  if (!app) norva::fatal("error while running Quillmarsh desktop application: " + app.error().debug_text());
  // launch_application passes an empty function, so this step runs only for callers of
  // launch_application_with.
  if (before_run) before_run(**app);
  (*app)->run([](const norva::RunEvent&) {});
}

}  // namespace quillmarsh
