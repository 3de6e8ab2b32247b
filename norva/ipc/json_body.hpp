#pragma once
// A JSON request body parsed piece by piece as it arrives, so a large body
// is never held twice: each piece is parsed and let go, and the text of a
// string becomes the value's string without a copy.
//
// The value is the one a whole-text parse gives: integers without a sign
// are unsigned, with a sign signed, any other number or an integer out of
// range a double; of two equal keys the later wins; a UTF-8 byte order
// mark at the start is skipped. An empty body is an empty object.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "norva/ipc/message.hpp"

namespace norva {

class JsonBody {
 public:
  JsonBody();
  ~JsonBody();
  JsonBody(JsonBody&&) noexcept;
  JsonBody& operator=(JsonBody&&) noexcept;

  // The next piece, in order. False once the text cannot be JSON; the
  // error is then the one finish() returns, and later pieces are ignored.
  bool feed(std::span<const std::uint8_t> piece);
  bool feed(std::string_view piece);

  // The value, or the parser's message naming the byte where it failed.
  std::expected<Json, std::string> finish();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A whole text at once.
std::expected<Json, std::string> parse_json_body(std::string_view text);

}  // namespace norva
