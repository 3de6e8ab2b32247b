// A test build of the program whose scheme requests left open charge a
// budget of their own, room for four, so that a case can pass it with a
// handful of requests. Everything else is the program's.

#include <optional>
#include <utility>

#include "norva/ipc/limits.hpp"
#include "norva/platform/gtk/open_requests.hpp"
#include "src/main/launch.hpp"

namespace quillmarsh {

void context_thread_trampoline(std::optional<norva::ApplicationContext>& place, norva::AssetTable assets) {
  make_application_context(place, std::move(assets));
}

}  // namespace quillmarsh

int main() {
  norva::prepare_process();
  // Four open requests with their addresses and headers (well under 2 KiB
  // each) fit; a fifth does not.
  static norva::MemoryBudget budget(4 * norva::kOpenRequestBytes + (std::size_t{8} << 10));
  norva::platform::gtk::charge_open_requests_to(budget);
  quillmarsh::launch_application();
}
