// A test build of the program whose main window cannot be made, so that the
// set-up step fails for real: the launch is the program's, the window's
// settings are broken just before the run. The first argument says how:
// "label" (a label with a space) or "data" (a data: page address).

#include <optional>
#include <string_view>
#include <utility>

#include "norva/app/manager.hpp"
#include "src/main/launch.hpp"

namespace quillmarsh {

void context_thread_trampoline(std::optional<norva::ApplicationContext>& place, norva::AssetTable assets) {
  make_application_context(place, std::move(assets));
}

}  // namespace quillmarsh

int main(int argc, char** argv) {
  norva::prepare_process();
  std::string_view how = argc > 1 ? argv[1] : "label";
  quillmarsh::launch_application_with([how](norva::Application& app) {
    norva::WindowSettings& main = app.manager().context.config.app.windows.at(0);
    if (how == "data") {
      main.url = norva::PageAddress::external("data:text/html,hello");
    } else {
      main.label = "main window";
    }
  });
}
