#pragma once
// How much of a page request the shell will hold before it knows the request
// is genuine: a scheme request's body, or the text of a fallback message.

#include <cstddef>

namespace norva {

// Far above any real page message, small enough that a page cannot make the
// shell's process hold gigabytes.
inline constexpr std::size_t kMaxRequestBytes = std::size_t{512} << 20;  // 512 MiB

}  // namespace norva
