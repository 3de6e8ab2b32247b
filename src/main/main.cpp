// The process entry, the context thread's body and the program's main function.
#include "src/main/launch.hpp"

namespace quillmarsh {

void context_thread_trampoline(std::optional<norva::ApplicationContext>& place, norva::AssetTable assets) {
  // The context build's fatal reports name this call's position.
  /* make */ make_application_context(place, std::move(assets));
}

}  // namespace quillmarsh

int main() {
  norva::prepare_process();
  quillmarsh::launch_application();
}
