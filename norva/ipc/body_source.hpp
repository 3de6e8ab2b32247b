#pragma once
// A request body that is read only when the shell asks for it: the check
// compares the bridge key first, so a request that is not genuine never has
// its body read, held or parsed.

#include <cstddef>
#include <expected>
#include <functional>
#include <string>

#include "norva/ipc/message.hpp"

namespace norva {

enum class BodyFailure {
  TooLarge,    // more than the limit arrived; reading stopped there
  ReadFailed,  // the engine could not deliver the body
};

struct BodyError {
  BodyFailure failure;
  std::string detail;  // the engine's reason, for ReadFailed
};

using BodyResult = std::expected<Bytes, BodyError>;

// Reads the whole body, holding at most `limit` bytes (one more tells that
// it is too large), and calls `done` once with the bytes or the failure.
// `done` may run before the call returns (a body already in memory) or later
// on the main thread (a body the engine still delivers).
using BodySource = std::function<void(std::size_t limit, std::function<void(BodyResult)> done)>;

// A body already in memory, bounded by the same limit.
inline BodySource body_in_memory(std::string_view body) {
  return [body](std::size_t limit, const std::function<void(BodyResult)>& done) {
    if (body.size() > limit) return done(std::unexpected(BodyError{BodyFailure::TooLarge, {}}));
    done(Bytes(body.begin(), body.end()));
  };
}

}  // namespace norva
