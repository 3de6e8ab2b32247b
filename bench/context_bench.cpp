// The context is built at every start, before the window can open, so it
// has to stay well under a millisecond. The floors show what part of that is
// the permission catalogue and what a bare copy of its names costs.

#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "norva/acl/command_tables.hpp"
#include "src/context/context.hpp"
#include "src/context/permissions.hpp"

namespace {

// Floor: one heap string per command name, nothing else.
void BM_CopyCommandNames(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<std::string> names;
    names.reserve(163);
    for (const norva::CommandTable& table : norva::command_tables()) {
      for (const norva::CommandEntry& command : table.commands) names.emplace_back(command.name);
    }
    benchmark::DoNotOptimize(names.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_CopyCommandNames);

// Build only, here and below: the context lives for the whole process, so its
// release is left out of the measurement.
void BM_BuildPermissionCatalog(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<norva::PermissionCatalog> catalog = quillmarsh::build_permission_catalog();
    benchmark::DoNotOptimize(catalog);
    state.PauseTiming();
    catalog.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_BuildPermissionCatalog)->Unit(benchmark::kMicrosecond);

void BM_MakeApplicationContext(benchmark::State& state) {
  for (auto _ : state) {
    std::optional<norva::ApplicationContext> context;
    quillmarsh::make_application_context(context, norva::AssetTable{});
    benchmark::DoNotOptimize(context);
    state.PauseTiming();
    context.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_MakeApplicationContext)->Unit(benchmark::kMicrosecond);

}  // namespace
