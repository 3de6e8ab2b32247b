// A test build of the program whose compiled-in hosted address does not
// parse, so that the context build fails for real on its own thread.

#include <optional>
#include <utility>

#include "src/main/launch.hpp"

namespace quillmarsh {

void context_thread_trampoline(std::optional<norva::ApplicationContext>& place, norva::AssetTable assets) {
  make_application_context(place, std::move(assets));
}

}  // namespace quillmarsh

int main() {
  norva::prepare_process();
  quillmarsh::launch_application();
}
