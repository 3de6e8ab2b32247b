#pragma once
// A JSON request body parsed piece by piece as it arrives, so a large body
// is never held twice: each piece is parsed and let go, and the text of a
// long string is gathered once, at its final size.
//
// The value: integers without a sign are unsigned, with a sign signed, any
// other number or an integer out of range a double (read from its own text,
// to the last bit); of two equal keys the later wins; a UTF-8 byte order
// mark at the start is skipped. An empty body is an empty object.
//
// Nesting deeper than kMaxJsonDepth is refused. With a budget, every byte
// the value and the parse hold is taken from it while held: a charge the
// budget refuses ends the parse at that moment, and all it held is given
// back.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "norva/ipc/budget.hpp"
#include "norva/ipc/message.hpp"

namespace norva {

// Sees the keys of the objects as they are read, repeated keys included.
class JsonKeyObserver {
 public:
  virtual ~JsonKeyObserver() = default;
  virtual void object_begin() = 0;
  virtual void object_end() = 0;
  // depth: the containers open around the key, its own object included.
  virtual void key(std::size_t depth, std::string_view name) = 0;
};

struct JsonReadOptions {
  MemoryBudget* budget = nullptr;  // none: nothing is charged
  JsonKeyObserver* keys = nullptr;
  bool empty_is_object = true;  // false: an empty text is no JSON
};

class JsonBody {
 public:
  explicit JsonBody(JsonReadOptions options = {});
  ~JsonBody();
  JsonBody(JsonBody&&) noexcept;
  JsonBody& operator=(JsonBody&&) noexcept;

  // The next piece, in order. False once the text cannot be JSON, nests too
  // deep or passes the budget; the error is then the one finish() returns,
  // what the parse held is given back, and later pieces are ignored.
  bool feed(std::span<const std::uint8_t> piece);
  bool feed(std::string_view piece);

  // The value, or why there is none: the parser's message naming the byte
  // where it failed, json_too_deep_message() or over_budget_message().
  std::expected<Json, std::string> finish();

 private:
  struct State;
  JsonReadOptions options_;
  std::unique_ptr<State> state_;
};

// A whole text at once.
std::expected<Json, std::string> parse_json_body(std::string_view text, JsonReadOptions options = {});

// Destroys a value; one that holds much is destroyed on a thread of its
// own, so that freeing it never holds up the caller's thread.
void dispose_json(Json value);

}  // namespace norva
