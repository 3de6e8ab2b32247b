#pragma once
// How much of a page request the shell will take: a scheme request's body
// (read only after its bridge key matched), or the text of a fallback
// message (measured before it is read).

#include <cstddef>

namespace norva {

// Far above any real page message, small enough that a page cannot make the
// shell's process hold gigabytes.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{512} << 20;  // 512 MiB

}  // namespace norva
