#pragma once
// The one way a fatal failure ends the process: a report on standard error
// naming the thread and the source position, then abort. Nothing unwinds.

#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

namespace norva {

struct SourcePosition {
  std::string_view file;
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  static SourcePosition here(std::source_location loc = std::source_location::current()) {
    return {loc.file_name(), loc.line(), loc.column()};
  }
};

// Writes "thread '<name>' (<number>) failed at <file>:<line>:<column>:\n<message>\n"
// to standard error and aborts.
[[noreturn]] void fatal(std::string_view message, SourcePosition where = SourcePosition::here());

// Names the calling thread. The full name is kept in the process's own record
// (the report shows it whole); the OS gets it cut to 15 bytes.
void set_current_thread_name(std::string name);
const std::string& current_thread_name();
// A small number for the calling thread, as shown in the report.
std::uint64_t current_thread_number();

// Process entry preparations: standard streams reopened on /dev/null when
// closed, SIGPIPE ignored, the main thread named "main", a guard turning a
// main-thread stack overflow into a fatal report, and the allocation-failure
// report ("memory allocation of N bytes failed", then abort).
void prepare_process();

// The allocation-failure report itself; also used by the new-handler.
[[noreturn]] void allocation_failed(std::size_t bytes);

}  // namespace norva
