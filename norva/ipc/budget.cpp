/*
 * One budget for the whole process, built on first use.
 */
#include "norva/ipc/budget.hpp"

#include "norva/ipc/limits.hpp"

namespace norva {

MemoryBudget& request_budget() {
  static MemoryBudget budget(kRequestBudgetBytes);
  return budget;
}

}  // namespace norva
