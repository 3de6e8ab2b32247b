/*
 * Fills the bridge key's 16 bytes from a getrandom-shaped source, looping until the buffer is
 * full, then writes them in Z85. A failed source or a failed encoding ends the process through
 * fatal.
 */
#include "norva/bridge/bridge_key.hpp"

#include <sys/random.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>

#include "norva/base/fatal.hpp"
#include "norva/bridge/z85.hpp"

namespace norva::bridge {
namespace {

// getrandom(2) never returns short reads for requests up to this size.
constexpr std::size_t kMaxRequest = 256;

}  // namespace

std::string make_bridge_key() { return make_bridge_key(&::getrandom); }

std::string make_bridge_key(RandomSource source) {
  std::array<std::uint8_t, kBridgeKeyBytes> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    std::size_t want = std::min(kMaxRequest, bytes.size() - filled);
    // errno is cleared so the fatal message reports this call's error; a source that returns 0
    // without setting errno is reported as error number 0.
    errno = 0;
    ssize_t n = source(bytes.data() + filled, want, 0);
    if (n > 0) {
      filled += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    fatal("failed to generate the bridge key: random source failed with error number " + std::to_string(errno));
  }
  auto key = z85_encode(bytes);
  if (!key) fatal(key.error());
  return *std::move(key);
}

}  // namespace norva::bridge
