#pragma once
// The program's main function and the body of its context thread.

#include <functional>
#include <optional>

#include "norva/app/application.hpp"
#include "norva/app/application_context.hpp"
#include "norva/base/fatal.hpp"
#include "src/context/context.hpp"

namespace quillmarsh {

// Builder defaults, the context build on its own thread, the application
// build and the run. Does not return: the process ends in the event loop.
[[noreturn]] void launch_application();

// The same launch with one step on the built application before it runs:
// the seam through which test builds register what the program never has.
[[noreturn]] void launch_application_with(const std::function<void(norva::Application&)>& before_run);

// The whole body of the context thread.
void context_thread_trampoline(std::optional<norva::ApplicationContext>& place, norva::AssetTable assets);

}  // namespace quillmarsh
