#pragma once
// What the page requests in flight may hold together in the window's
// process: their text, their parsed values and the requests left open
// without an answer. Every request charges the one budget before it holds
// more, and gives back what it let go; a charge that would pass the limit
// is refused and the request that asked fails at that moment.

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>
#include <utility>

namespace norva {

class MemoryBudget {
 public:
  explicit MemoryBudget(std::size_t limit) : limit_(limit) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  // Takes n bytes, or nothing and false when that would pass the limit
  // even after the reclaim step gave back all it could.
  bool take(std::size_t n) {
    while (!try_take(n)) {
      if (n > limit_ || !reclaim_ || reclaiming_ || std::this_thread::get_id() != reclaim_thread_) return false;
      reclaiming_ = true;
      bool freed = reclaim_();
      reclaiming_ = false;
      if (!freed) return false;
    }
    return true;
  }
  void give(std::size_t n) { held_.fetch_sub(n, std::memory_order_relaxed); }

  // What may be ended to make room: what a page left waiting is worth less
  // than a request being read. When a charge does not fit, take() calls it
  // on the thread that set it, again while it gives something back (true).
  // Set before any charge on another thread; an empty function unsets it.
  void set_reclaim(std::function<bool()> reclaim) {
    reclaim_ = std::move(reclaim);
    reclaim_thread_ = std::this_thread::get_id();
  }

  std::size_t held() const { return held_.load(std::memory_order_relaxed); }
  std::size_t limit() const { return limit_; }

 private:
  bool try_take(std::size_t n) {
    std::size_t held = held_.load(std::memory_order_relaxed);
    do {
      if (n > limit_ || held > limit_ - n) return false;
    } while (!held_.compare_exchange_weak(held, held + n, std::memory_order_relaxed));
    return true;
  }

  const std::size_t limit_;
  std::atomic<std::size_t> held_{0};
  std::function<bool()> reclaim_;
  std::thread::id reclaim_thread_;
  bool reclaiming_ = false;  // on the reclaim thread only
};

// Bytes taken from a budget, given back when the hold ends.
class BudgetHold {
 public:
  BudgetHold() = default;
  BudgetHold(MemoryBudget& budget, std::size_t n) : budget_(&budget), n_(n) {}
  BudgetHold(BudgetHold&& other) noexcept
      : budget_(std::exchange(other.budget_, nullptr)), n_(std::exchange(other.n_, 0)) {}
  BudgetHold& operator=(BudgetHold&& other) noexcept {
    if (this != &other) {
      release();
      budget_ = std::exchange(other.budget_, nullptr);
      n_ = std::exchange(other.n_, 0);
    }
    return *this;
  }
  ~BudgetHold() { release(); }

  // Takes n bytes from the budget, or returns an empty hold (false).
  static BudgetHold take(MemoryBudget& budget, std::size_t n) {
    return budget.take(n) ? BudgetHold(budget, n) : BudgetHold();
  }
  explicit operator bool() const { return budget_ != nullptr; }
  std::size_t bytes() const { return n_; }

  void release() {
    if (budget_) budget_->give(n_);
    budget_ = nullptr;
    n_ = 0;
  }

 private:
  MemoryBudget* budget_ = nullptr;
  std::size_t n_ = 0;
};

// The process's budget, of kRequestBudgetBytes.
MemoryBudget& request_budget();

}  // namespace norva
