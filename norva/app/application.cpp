#include "norva/app/application.hpp"

#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "norva/app/manager.hpp"
#include "norva/assets/asset_scheme.hpp"
#include "norva/base/fatal.hpp"
#include "norva/base/process_args.hpp"
#include "norva/bridge/bridge_key.hpp"
#include "norva/bridge/page_scripts.hpp"
#include "norva/groups/default_groups.hpp"
#include "norva/groups/managed_state.hpp"

namespace norva {

BuilderDefaults make_builder_defaults() {
  BuilderDefaults d;
  d.bridge_key = bridge::make_bridge_key();
  d.transport_script = bridge::render_transport_script(d.bridge_key);
  return d;
}

Application::Application(std::unique_ptr<Manager> manager) : manager_(std::move(manager)) {}
Application::~Application() = default;

std::expected<std::unique_ptr<Application>, ShellError> Application::build(ApplicationContext context,
                                                                           BuilderDefaults defaults,
                                                                           PlatformFactory make_platform) {
  // The manager: the context, the second copy of the key, the transport
  // script, an empty group store.
  auto manager = std::make_unique<Manager>(std::move(context), std::move(defaults));

  // The event loop, on the main thread only.
  auto platform = make_platform();
  if (!platform) fatal(platform.error());
  manager->platform = std::move(*platform);
  manager->engine_version_known = manager->platform->engine_version().has_value();

  // The product's name becomes the name the platform reports for the
  // running application; the default bar's labels read it back from there.
  manager->platform->set_application_name(manager->context.product_info.name);

  // The default menu bar.
  if (auto menu = manager->menus.install_default(manager->platform->application_name(), *manager->platform,
                                                 manager->context.product_info, manager->context.config.bundle);
      !menu) {
    return std::unexpected(ShellError::runtime(menu.error()));
  }

  // The command groups, each initialised as it is registered.
  AppHandle handle = manager->handle();
  for (CommandGroup& group : default_groups()) {
    if (auto r = manager->groups.register_group(std::move(group), handle); !r) return std::unexpected(r.error());
  }
  record_managed_state(manager->state);
  if (auto r = manager->groups.register_group(channel_group(), handle); !r) return std::unexpected(r.error());
  if (auto r = manager->groups.initialise_all(handle); !r) return std::unexpected(r.error());

  manager->finish_build();
  return std::unique_ptr<Application>(new Application(std::move(manager)));
}

void Application::run(RunEventHandler handler) {
  Manager& m = *manager_;
  m.handler = std::move(handler);
  m.platform->on_last_window_closed([&m] {
    if (m.handler) m.handler(RunEvent{RunEvent::Kind::ExitRequested});
    m.platform->exit(0);
  });
  int status = m.platform->run([&m] {
    if (m.handler) m.handler(RunEvent{RunEvent::Kind::Ready});
    if (auto r = m.setup(); !r) fatal("Failed to setup app: " + r.error());
  });
  if (m.handler) m.handler(RunEvent{RunEvent::Kind::Exit, status});
  std::exit(status);
}

}  // namespace norva
