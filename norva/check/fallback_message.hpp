#pragma once
// Reading a fallback message, the JSON envelope a page posts to the "ipc"
// message handler when the custom scheme failed it:
//   { cmd, callback, error, payload, options: { headers?, ... },
//     __NORVA_INVOKE_KEY__ }
//
// In two passes, so that an envelope whose key does not match costs no
// parse: the first checks the whole text's syntax and reads the small
// members without building any value; the payload is built only after the
// key was compared.

#include <expected>
#include <string>
#include <string_view>

#include "norva/ipc/budget.hpp"
#include "norva/ipc/page_request.hpp"

namespace norva::check {

struct FallbackEnvelope {
  PageRequest request;       // without its body and page address
  std::string_view payload;  // the payload's text, within the message
  bool payload_too_deep = false;
};

// The first pass. The error is the JSON parser's own text, or for
// well-formed JSON that is not the envelope, which member is missing or of
// the wrong type: "cmd" and "__NORVA_INVOKE_KEY__" strings, "callback" and
// "error" unsigned 32-bit integers, "payload" any value, "options" an
// object when present and its "headers" an object of strings when present.
// Other members are ignored; of repeated members the last counts.
std::expected<FallbackEnvelope, std::string> read_fallback_envelope(std::string_view text);

// The second: the payload's value, within the nesting limit and, with a
// budget, charged to it; the error is the limit's or the budget's message.
std::expected<Json, std::string> read_fallback_payload(const FallbackEnvelope& envelope, MemoryBudget* budget);

// Both passes, without a budget; the page address is left empty.
std::expected<PageRequest, std::string> read_fallback_message(std::string_view text);

}  // namespace norva::check
