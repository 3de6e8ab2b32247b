#pragma once
// Reading a fallback message, the JSON envelope a page posts to the "ipc"
// message handler when the custom scheme failed it:
//   { cmd, callback, error, payload, options: { headers?, ... },
//     __NORVA_INVOKE_KEY__ }

#include <expected>
#include <string>
#include <string_view>

#include "norva/ipc/page_request.hpp"

namespace norva::check {

// The PageRequest without its page address, which the web view gives apart.
// The error is the JSON parser's own text, or for well-formed JSON that is
// not the envelope, which member is missing or of the wrong type: "cmd" and
// "__NORVA_INVOKE_KEY__" strings, "callback" and "error" unsigned 32-bit
// integers, "payload" any value, "options" an object when present and its
// "headers" an object of strings when present. Other members are ignored.
std::expected<PageRequest, std::string> read_fallback_message(std::string_view text);

}  // namespace norva::check
