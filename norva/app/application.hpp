#pragma once
// Building the application from its context and running it.

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "norva/app/application_context.hpp"
#include "norva/groups/shell_error.hpp"
#include "norva/platform/platform.hpp"

namespace norva {

// Made before the context exists: the bridge key and the transport script
// that carries it to the pages.
struct BuilderDefaults {
  std::string bridge_key;
  std::string transport_script;
};
BuilderDefaults make_builder_defaults();

// What the program's event handler hears while the application runs.
struct RunEvent {
  enum class Kind { Ready, ExitRequested, Reopen, Exit } kind;
  int exit_code = 0;
};
using RunEventHandler = std::function<void(const RunEvent&)>;

class Manager;

class Application {
 public:
  using PlatformFactory = std::function<std::expected<std::unique_ptr<platform::Platform>, std::string>()>;

  // The application build: the manager, the event loop, the menu bar, the
  // command groups, the managed state and their initialisation.
  static std::expected<std::unique_ptr<Application>, ShellError> build(ApplicationContext context,
                                                                       BuilderDefaults defaults,
                                                                       PlatformFactory platform = {});
  ~Application();

  // Runs the event loop until the last window closes or the user quits, then
  // ends the process with the loop's status.
  [[noreturn]] void run(RunEventHandler handler);

  Manager& manager() { return *manager_; }

 private:
  explicit Application(std::unique_ptr<Manager> manager);
  std::unique_ptr<Manager> manager_;
};

}  // namespace norva
