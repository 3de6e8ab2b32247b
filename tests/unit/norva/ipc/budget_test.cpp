#include "norva/ipc/budget.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace norva {
namespace {

TEST(MemoryBudget, TakesUpToItsLimitAndRefusesPastIt) {
  MemoryBudget budget(100);
  EXPECT_TRUE(budget.take(60));
  EXPECT_FALSE(budget.take(41));
  EXPECT_EQ(budget.held(), 60u);
  EXPECT_TRUE(budget.take(40));
  budget.give(100);
  EXPECT_FALSE(budget.take(101));
  EXPECT_EQ(budget.held(), 0u);
  {
    BudgetHold hold = BudgetHold::take(budget, 70);
    EXPECT_TRUE(hold);
    EXPECT_FALSE(BudgetHold::take(budget, 31));
  }
  EXPECT_EQ(budget.held(), 0u);
}

// What is left waiting gives way to what is being read, one piece at a
// time, and only as much as the new charge needs.
TEST(MemoryBudget, ReclaimsWhatWaitsWhenAChargeDoesNotFit) {
  MemoryBudget budget(100);
  int waiting = 5;  // five pieces of 20 fill the budget
  ASSERT_TRUE(budget.take(100));
  budget.set_reclaim([&] {
    if (waiting == 0) return false;
    --waiting;
    budget.give(20);
    return true;
  });
  EXPECT_TRUE(budget.take(30));
  EXPECT_EQ(waiting, 3);
  EXPECT_EQ(budget.held(), 90u);
  // Never for a charge that cannot fit at all, nor past what can be given.
  EXPECT_FALSE(budget.take(101));
  EXPECT_EQ(waiting, 3);
  budget.give(30);
  EXPECT_TRUE(budget.take(61));
  EXPECT_EQ(waiting, 1);
  EXPECT_EQ(budget.held(), 81u);
  EXPECT_FALSE(budget.take(40));
  EXPECT_EQ(waiting, 0);
  EXPECT_EQ(budget.held(), 61u);
}

TEST(MemoryBudget, ReclaimsOnlyOnTheThreadThatSetItAndNeverWithinItself) {
  MemoryBudget budget(10);
  ASSERT_TRUE(budget.take(10));
  int calls = 0;
  budget.set_reclaim([&] {
    ++calls;
    return budget.take(5);  // a charge from within finds no second reclaim
  });
  bool other = true;
  std::thread([&] { other = budget.take(5); }).join();
  EXPECT_FALSE(other);
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(budget.take(5));
  EXPECT_EQ(calls, 1);
  budget.set_reclaim({});
  EXPECT_FALSE(budget.take(5));
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace norva
