#pragma once
// Scheme requests the shell leaves without an answer (a wrong bridge key, an
// answer dropped unsent) stay open while their page lives. The backend keeps
// only the engine's request for each, charges each to a memory budget, and
// when a new one would pass the budget ends the oldest with a network error.

#include "norva/ipc/budget.hpp"

namespace norva::platform::gtk {

// The budget open requests charge: request_budget(), unless a test build
// points them at one of its own before any request arrives.
void charge_open_requests_to(MemoryBudget& budget);

}  // namespace norva::platform::gtk
