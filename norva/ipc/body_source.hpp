#pragma once
// A request body that is read only when the shell asks for it: the check
// compares the bridge key first, so a request that is not genuine never has
// its body read, held or parsed. The body is handed over piece by piece as
// it arrives, so its reader never needs it whole in one more place.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace norva {

enum class BodyFailure {
  TooLarge,    // more than the limit arrived; reading stopped there
  ReadFailed,  // the engine could not deliver the body
};

struct BodyError {
  BodyFailure failure;
  std::string detail;  // the engine's reason, for ReadFailed
};

// Where a body goes as it is read.
struct BodySink {
  // Each piece, in order, valid only during the call. False stops the
  // reading there: nothing more is called.
  std::function<bool(std::span<const std::uint8_t>)> piece;
  // Once, after the last piece: nothing when the whole body arrived, else
  // why the reading ended.
  std::function<void(std::optional<BodyError>)> end;
};

// Reads the body into the sink, holding at most `limit` bytes of it (one
// more tells that it is too large). The sink's calls may come before the
// call returns (a body already in memory) or later on the main thread (a
// body the engine still delivers).
using BodySource = std::function<void(std::size_t limit, BodySink sink)>;

// A body already in memory, bounded by the same limit.
inline BodySource body_in_memory(std::string_view body) {
  return [body](std::size_t limit, const BodySink& sink) {
    if (body.size() > limit) return sink.end(BodyError{BodyFailure::TooLarge, {}});
    if (!body.empty() && !sink.piece({reinterpret_cast<const std::uint8_t*>(body.data()), body.size()})) return;
    sink.end(std::nullopt);
  };
}

}  // namespace norva
