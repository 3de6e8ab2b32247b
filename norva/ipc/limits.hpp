#pragma once
// How much of a page request the shell will take: a scheme request's body
// (read only after its bridge key matched), or the text of a fallback
// message (measured before it is read).

#include <cstddef>

namespace norva {

// Far above any real page message, small enough that a page cannot make the
// shell's process hold gigabytes.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{512} << 20;  // 512 MiB

// What the requests in flight may hold together in the window's process,
// text and parsed values and open requests alike (see budget.hpp). A file of
// tens of MiB sent as an array of numbers in a JSON payload parses to
// several hundred MiB; four times the request limit leaves room for it,
// and for one request just under the limit, on a machine of a few GiB.
inline constexpr std::size_t kRequestBudgetBytes = std::size_t{2} << 30;  // 2 GiB

// What one scheme request left open without an answer (a wrong bridge key)
// is charged to that budget, besides the length of its address and headers.
// The engine keeps the request and its task while the page lives: measured
// at about 12.8 KiB each in the window's process, the shell's own part of it
// some 160 bytes (100,000 of them, beside a bare handler's); rounded up, for
// the engine's versions to come. Some 125,000 fit before the oldest end.
inline constexpr std::size_t kOpenRequestBytes = std::size_t{16} << 10;  // 16 KiB

}  // namespace norva

#include <string>

namespace norva {

// How deep a parsed page value may nest. Every walk over a parsed value
// (its destruction, a copy, the text written from it) recurses once per
// level; a thousand levels stay far inside any thread's stack, sanitizer
// builds included, and far beyond what any real page message nests.
inline constexpr std::size_t kMaxJsonDepth = 1000;

inline std::string json_too_deep_message() {
  return "JSON nesting is deeper than the limit of " + std::to_string(kMaxJsonDepth) + " levels";
}

inline std::string over_budget_message(std::size_t budget) {
  return "IPC request needs more memory than the budget of " + std::to_string(budget) +
         " bytes that requests in flight share";
}

}  // namespace norva
