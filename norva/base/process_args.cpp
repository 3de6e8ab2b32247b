#include "norva/base/process_args.hpp"

namespace norva {
namespace {

SystemArguments g_args;

// The C library hands argc and argv to every start-up function it runs, so
// the shell reads them without the program passing them along.
void capture(int argc, char** argv, char**) {
  g_args.argc = argc;
  g_args.argv = argv;
}

[[gnu::used, gnu::section(".init_array")]] void (*const g_capture)(int, char**, char**) = capture;

}  // namespace

SystemArguments system_arguments() { return g_args; }

}  // namespace norva
