#pragma once
// The bridge key: 16 bytes of the system's random source written in Z85, 20
// characters, new at every start. It lives in memory only; nothing here
// writes it anywhere.

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace norva::bridge {

inline constexpr std::size_t kBridgeKeyBytes = 16;

// Fatal when the random source fails (retried only when interrupted).
std::string make_bridge_key();

// The same over a getrandom(2)-shaped source, so its failures can be tested.
using RandomSource = ssize_t (*)(void* buffer, std::size_t length, unsigned int flags);
std::string make_bridge_key(RandomSource source);

}  // namespace norva::bridge
