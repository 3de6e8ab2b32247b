#pragma once
namespace quillmarsh {
// The program's main function: builder defaults, the context build on its own
// thread, the application build, and the run. Does not return.
[[noreturn]] void launch_application();
}
